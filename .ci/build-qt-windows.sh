#!/usr/bin/env bash
# Builds the static, minimal Qt for 64-bit Windows that the window's
# cross-build links against, from Debian 12's own qt6-base source, into a
# cache folder outside the repository:
#
#   .ci/build-qt-windows.sh [--print-prefix]
#
# Prints the prefix (the folder to hand to CMake) as its last line; with
# --print-prefix it only prints it and builds nothing. When that folder is
# complete (it holds .complete, written as the very last step) the script
# does nothing. An interrupted build leaves no .complete and is redone.
#
#   DS_QT_CACHE   cache folder, default ${XDG_CACHE_HOME:-~/.cache}/detector-setup
#   DS_QT_JOBS    parallel compile jobs, default: the number of processors
#   DS_QT_KEEP_BUILD=1  keep the build tree (about 2.2 GB) after installing
#
# The source comes through a private apt configuration made at run time from
# this machine's own apt sources (the deb entries of
# /etc/apt/sources.list.d/*.sources and /etc/apt/sources.list, turned into
# deb-src entries); /etc is not touched. apt checks the source index against
# the archive's signed Release file and the downloaded files against the
# index; the script then checks the .dsc against its known checksum and
# dpkg-source checks the tarballs against the .dsc.
#
# Needs: Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix), the host Qt tools
# of the same Qt version (qt6-base-dev, qt6-base-dev-tools), cmake, ninja,
# dpkg-dev (dpkg-source) and apt. About 5 minutes on 15 cores and 20 on 2.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

qt_version=6.4.2
debian_version=6.4.2+dfsg-10
dsc_sha256=1b4b5c8610a553d4211fa81e268b1a3b0a6339ae5444fdb7e60d7616da651970
toolchain=$root/cmake/mingw-w64-x86_64.cmake

configure_options=(
    -platform win32-g++ -qt-host-path /usr
    -release -static -static-runtime -nomake tests -nomake examples
    -no-opengl -no-dbus -no-icu -no-zstd -no-vulkan
    -no-feature-sql -no-feature-network -no-feature-printsupport
    -no-feature-concurrent -no-feature-xml
    -no-feature-direct2d -no-feature-directwrite3 -no-feature-androiddeployqt
    -no-feature-tabletevent
    -qt-zlib -qt-pcre -qt-libpng -no-libjpeg -qt-freetype -qt-harfbuzz -qt-doubleconversion
)
cmake_options=(
    -G Ninja
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
)

# The folder's name changes with anything that changes the result.
hash=$({
    echo "$debian_version"
    printf '%s\n' "${configure_options[@]}" "${cmake_options[@]}"
    cat "$toolchain"
} | sha256sum | cut -c1-12)
cache=${DS_QT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/detector-setup}
prefix=$cache/qt-$qt_version-$hash

if [[ "${1:-}" == "--print-prefix" ]]; then
    echo "$prefix"
    exit 0
fi

say() { echo "build-qt-windows: $*" >&2; }
die() {
    say "FAIL $*"
    exit 1
}

if [[ -f "$prefix/.complete" ]]; then
    say "complete, nothing to do"
    echo "$prefix"
    exit 0
fi

for tool in x86_64-w64-mingw32-g++-posix cmake ninja apt-get dpkg-source sha256sum flock; do
    command -v "$tool" >/dev/null || die "$tool is not installed"
done
host_moc=/usr/lib/qt6/libexec/moc
[[ -x "$host_moc" ]] || die "no host Qt tools ($host_moc; package qt6-base-dev-tools)"
host_version=$("$host_moc" -v | grep -o '[0-9][0-9.]*$')
[[ "$host_version" == "$qt_version" ]] ||
    die "host Qt tools are $host_version, the source is $qt_version"

mkdir -p "$cache"
# One build at a time per cache; a second caller waits, then finds it done.
exec 9>"$cache/.lock"
flock 9
if [[ -f "$prefix/.complete" ]]; then
    say "complete (built meanwhile), nothing to do"
    echo "$prefix"
    exit 0
fi

started=$SECONDS
jobs=${DS_QT_JOBS:-$(nproc)}
src_root=$cache/source-$debian_version
build=$prefix.build

# --- the source ----------------------------------------------------------------
src=$src_root/qt6-base-$qt_version+dfsg
if [[ ! -f "$src_root/.complete" ]]; then
    rm -rf "$src_root"
    mkdir -p "$src_root"/apt/{lists/partial,cache/archives/partial,parts,prefs}
    apt_dir=$src_root/apt
    # deb-src entries for every deb entry this machine has.
    {
        for file in /etc/apt/sources.list.d/*.sources; do
            [[ -f "$file" ]] || continue
            awk '
                function flush() {
                    if (deb && !disabled && uris != "" && suites != "") {
                        print "Types: deb-src"
                        print "URIs: " uris
                        print "Suites: " suites
                        if (components != "") print "Components: " components
                        if (signed != "") print "Signed-By: " signed
                        print ""
                    }
                    deb = disabled = 0; uris = suites = components = signed = ""
                }
                /^[ \t]*#/ { next }
                /^[ \t]*$/ { flush(); next }
                {
                    key = tolower($1); sub(/:$/, "", key)
                    value = $0; sub(/^[^:]*:[ \t]*/, "", value)
                    if (key == "types") deb = (" " value " " ~ /[ \t]deb[ \t]/)
                    else if (key == "uris") uris = value
                    else if (key == "suites") suites = value
                    else if (key == "components") components = value
                    else if (key == "signed-by") signed = value
                    else if (key == "enabled") disabled = (tolower(value) == "no")
                }
                END { flush() }' "$file"
        done
    } >"$apt_dir/sources.sources"
    if [[ -f /etc/apt/sources.list ]]; then
        sed -n 's/^[ \t]*deb[ \t]/deb-src /p' /etc/apt/sources.list >"$apt_dir/sources.list"
    else
        : >"$apt_dir/sources.list"
    fi
    [[ -s "$apt_dir/sources.sources" || -s "$apt_dir/sources.list" ]] ||
        die "no deb entries in this machine's apt sources"
    # Only a .sources file is read from the parts folder.
    mv "$apt_dir/sources.sources" "$apt_dir/parts/machine.sources"
    cat >"$apt_dir/apt.conf" <<EOF
Dir::Etc::SourceList "$apt_dir/sources.list";
Dir::Etc::SourceParts "$apt_dir/parts";
Dir::Etc::Preferences "$apt_dir/prefs/none";
Dir::Etc::PreferencesParts "$apt_dir/prefs";
Dir::State::Lists "$apt_dir/lists";
Dir::Cache "$apt_dir/cache";
Dir::State::status "/var/lib/dpkg/status";
APT::Sandbox::User "root";
EOF
    export APT_CONFIG=$apt_dir/apt.conf
    say "fetching the source index"
    apt-get -q update >"$src_root/apt-update.log" 2>&1 ||
        { cat "$src_root/apt-update.log" >&2; die "apt-get update"; }
    say "fetching qt6-base $debian_version"
    (cd "$src_root" && apt-get -q --download-only source "qt6-base=$debian_version") \
        >"$src_root/apt-source.log" 2>&1 ||
        { cat "$src_root/apt-source.log" >&2; die "apt-get source qt6-base=$debian_version"; }
    dsc=$src_root/qt6-base_$debian_version.dsc
    [[ -f "$dsc" ]] || die "no $dsc"
    grep -qx "Version: $debian_version" "$dsc" || die "$dsc is not version $debian_version"
    got=$(sha256sum "$dsc" | cut -d' ' -f1)
    [[ "$got" == "$dsc_sha256" ]] || die "$dsc has checksum $got, expected $dsc_sha256"
    say "unpacking (dpkg-source checks the tarballs against the .dsc)"
    (cd "$src_root" && dpkg-source -x "$dsc") >"$src_root/dpkg-source.log" 2>&1 ||
        { cat "$src_root/dpkg-source.log" >&2; die "dpkg-source -x"; }
    [[ -x "$src/configure" ]] || die "no $src/configure"
    rm -rf "$apt_dir" "$src_root"/*.tar.* "$src_root"/*.debian.tar.*
    touch "$src_root/.complete"
    say "source ready ($((SECONDS - started)) s)"
fi

# --- configure, build, install -----------------------------------------------
rm -rf "$prefix" "$build"
mkdir -p "$build"
configure_started=$SECONDS
say "configuring (log: $build/configure.log)"
(cd "$build" && "$src/configure" -prefix "$prefix" "${configure_options[@]}" \
    -- "${cmake_options[@]}" -DCMAKE_TOOLCHAIN_FILE="$toolchain") >"$build/configure.log" 2>&1 ||
    { tail -n 60 "$build/configure.log" >&2; die "configure"; }
say "configured in $((SECONDS - configure_started)) s"

build_started=$SECONDS
say "building with $jobs jobs (log: $build/build.log)"
cmake --build "$build" --parallel "$jobs" >"$build/build.log" 2>&1 ||
    { grep -E -A12 'FAILED|error:' "$build/build.log" | head -80 >&2; die "build"; }
say "built in $((SECONDS - build_started)) s"

cmake --install "$build" >"$build/install.log" 2>&1 ||
    { tail -n 40 "$build/install.log" >&2; die "install"; }
cp "$build/configure.log" "$prefix/configure.log"
[[ "${DS_QT_KEEP_BUILD:-0}" == 1 ]] || rm -rf "$build"
{
    echo "qt6-base $debian_version"
    echo "configure ${configure_options[*]}"
    echo "took $((SECONDS - started)) s with $jobs jobs"
} >"$prefix/.complete"
say "done in $((SECONDS - started)) s: $prefix"
echo "$prefix"
