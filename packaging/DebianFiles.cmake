# Run by CPack on the staged tree before it is packed: the files Debian
# wants that a plain install does without, and the binaries as Debian ships
# them. The licence becomes the machine-readable copyright file (in place
# of the LICENSE a plain install has), and the changelog and the manual page
# are compressed the way Debian ships them (gzip -9n: no name, no time
# stamp).
#
# A script CPack runs has no policies set (CMake warns of CMP0007 at the
# first list operation): the project's own.
cmake_policy(VERSION 3.20)
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(docdir "${root}/${CPACK_FOODWEB_DOCDIR}")

# LICENSE: a title, the copyright line, then the licence's paragraphs,
# which the copyright file keeps parted by " ." lines.
file(STRINGS "${CPACK_FOODWEB_SOURCE_DIR}/LICENSE" licence_lines)
set(holder "")
set(licence_text "")
foreach(line IN LISTS licence_lines)
  if(line MATCHES "^Copyright \\(c\\) (.+)$")
    set(holder "${CMAKE_MATCH_1}")
  elseif(line STREQUAL "")
    if(NOT licence_text STREQUAL "")
      string(APPEND licence_text " .\n")
    endif()
  elseif(NOT line STREQUAL "MIT License")
    string(APPEND licence_text " ${line}\n")
  endif()
endforeach()
string(REGEX REPLACE "( \\.\n)+$" "" licence_text "${licence_text}")
if(holder STREQUAL "")
  message(FATAL_ERROR "LICENSE has no line \"Copyright (c) ...\"")
endif()
set(copyright "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")
string(APPEND copyright "Upstream-Name: foodweb\n\nFiles: *\nCopyright: ${holder}\nLicense: Expat\n${licence_text}")
file(WRITE "${docdir}/copyright" "${copyright}")
file(REMOVE "${docdir}/LICENSE")

# What lintian reports of the package that is known not to apply.
file(READ "${CPACK_FOODWEB_SOURCE_DIR}/packaging/lintian-overrides" overrides)
file(WRITE "${root}/share/lintian/overrides/foodweb" "${overrides}")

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

# CPack has stripped the binaries of their symbols; as Debian's own tools do,
# the compiler's .comment and .note sections go too.
file(GLOB_RECURSE staged_files LIST_DIRECTORIES false "${root}/*")
foreach(file IN LISTS staged_files)
  file(READ "${file}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46" AND NOT IS_SYMLINK "${file}")
    execute_process(COMMAND "${CPACK_FOODWEB_STRIP}" --remove-section=.comment --remove-section=.note "${file}"
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "cannot strip ${file}")
    endif()
  endif()
endforeach()
