#!/usr/bin/env bash
# The Debian package as CPack writes it: its control fields, its files
# under /usr, and its program, unpacked into a scratch root, run headless
# from an empty folder to the title screen.
#   debian-package-test.sh BUILD_DIR SOURCE_DIR VERSION
source "$(dirname "$0")/common.sh"
build=$1
version=$3
for tool in dpkg-deb dpkg-shlibdeps file; do
  command -v "$tool" >/dev/null || { echo "no $tool here: the Debian package is not checked"; exit 77; }
done
reference=$(reference_title_screen "$build" "$2")

cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 \
  || { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
deb="$scratch/out/foodweb_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$scratch/out")"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = foodweb ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
[[ "$(field Section)" =~ ^(games|science)$ ]] || fail "Section: $(field Section)"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer: $(field Maintainer)"
[ "$(field Description | wc -l)" -ge 3 ] || fail "Description has no long text: $(field Description)"
# shlibdeps: the libraries of the program and of the window module.
for library in libc6 libstdc++6 libpng16-16 libsdl2-2.0-0; do
  field Depends | tr ',' '\n' | awk '{ print $1 }' | grep -qxF "$library" \
    || fail "Depends lacks $library: $(field Depends)"
done

# The licence is the copyright file, not a second file beside it.
diff <( (installed_files | grep -vx share/doc/foodweb/LICENSE | sed 's|^|usr/|'
         printf '%s\n' usr/share/man/man6/foodweb.6.gz usr/share/doc/foodweb/copyright \
           usr/share/doc/foodweb/changelog.gz usr/share/lintian/overrides/foodweb) | sort) \
     <(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||' | sort) \
  || fail "the package's files differ from the list (< expected, > packaged)"

dpkg-deb -x "$deb" "$scratch/root"
# The copyright file's licence is LICENSE's, paragraph for paragraph: each
# line indented by one space, a blank line written " .".
copyright="$scratch/root/usr/share/doc/foodweb/copyright"
grep -qx 'License: Expat' "$copyright" || fail "the copyright file names no Expat licence: $(cat "$copyright")"
diff <(sed -n '/^License: Expat$/,$p' "$copyright" | tail -n +2 | sed 's/^ //; s/^\.$//') \
     <(grep -v -e '^MIT License$' -e '^Copyright (c) ' "$2/LICENSE" | sed '/./,$!d') \
  || fail "the copyright file's licence text differs from LICENSE (< copyright, > LICENSE)"
grep -qx "Copyright: $(sed -n 's/^Copyright (c) //p' "$2/LICENSE")" "$copyright" \
  || fail "the copyright file's holder is not LICENSE's"

# lintian, at every level it has, down to the pedantic and experimental
# tags, has nothing to say (its notice that it runs as root aside).
if command -v lintian >/dev/null; then
  lintian --pedantic --display-info --display-experimental "$deb" 2>&1 \
    | grep -v '^running with root privileges' >"$scratch/lintian.log" || true
  [ ! -s "$scratch/lintian.log" ] || fail "lintian: $(cat "$scratch/lintian.log")"
else
  echo "no lintian here (scripts/install-deps.sh package installs it): the package is not linted"
fi
expect_title_from_empty_folder "$scratch/root/usr/bin/foodweb" "$reference"
echo "$(basename "$deb"): fields, files and program as expected"
