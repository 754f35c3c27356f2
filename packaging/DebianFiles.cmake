# Run by CPack on the staged tree before it is packed: the files Debian
# wants that a plain install does without. The licence becomes the
# machine-readable copyright file, and the changelog and the manual page are
# compressed the way Debian ships them (gzip -9n: no name, no time stamp).
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(docdir "${root}/${CPACK_FOODWEB_DOCDIR}")

file(STRINGS "${CPACK_FOODWEB_SOURCE_DIR}/LICENSE" licence_lines)
list(FILTER licence_lines EXCLUDE REGEX "^(MIT License|Copyright .*)$")
set(copyright "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")
string(APPEND copyright "Upstream-Name: foodweb\n\nFiles: *\nCopyright: 2026 foodweb developers\nLicense: Expat\n")
set(leading_blanks TRUE)
foreach(line IN LISTS licence_lines)
  if(line STREQUAL "")
    if(NOT leading_blanks)
      string(APPEND copyright " .\n")
    endif()
  else()
    set(leading_blanks FALSE)
    string(APPEND copyright " ${line}\n")
  endif()
endforeach()
file(WRITE "${docdir}/copyright" "${copyright}")

function(gzip_file source target)
  execute_process(COMMAND gzip -9nc "${source}" OUTPUT_FILE "${target}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot compress ${source}")
  endif()
endfunction()
gzip_file("${CPACK_FOODWEB_SOURCE_DIR}/packaging/changelog" "${docdir}/changelog.gz")
set(manual "${root}/${CPACK_FOODWEB_MANDIR}/man6/foodweb.6")
gzip_file("${manual}" "${manual}.gz")
file(REMOVE "${manual}")
