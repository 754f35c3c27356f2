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

diff <( (installed_files | sed 's|^|usr/|'; printf '%s\n' usr/share/man/man6/foodweb.6.gz \
          usr/share/doc/foodweb/copyright usr/share/doc/foodweb/changelog.gz) | sort) \
     <(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||' | sort) \
  || fail "the package's files differ from the list (< expected, > packaged)"

dpkg-deb -x "$deb" "$scratch/root"
expect_title_from_empty_folder "$scratch/root/usr/bin/foodweb" "$reference"
echo "$(basename "$deb"): fields, files and program as expected"
