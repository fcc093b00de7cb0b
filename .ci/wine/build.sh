# Sourced by .ci/wine-stage.sh: the static Qt for Windows (built or reused by
# .ci/build-qt-windows.sh), the MinGW cross-build of the programs and the
# tests, and the executables' imports and resources. Sets qt_prefix, bin.

# --- Qt for Windows ------------------------------------------------------------
qt_started=$SECONDS
qt_prefix=$(bash "$root/.ci/build-qt-windows.sh" | tail -n1) && [[ -f "$qt_prefix/.complete" ]] ||
    die "Qt for Windows (.ci/build-qt-windows.sh)"
pass "Qt for Windows in $qt_prefix ($((SECONDS - qt_started)) s)"
qt_toolchain=$qt_prefix/lib/cmake/Qt6/qt.toolchain.cmake

# --- cross-build -------------------------------------------------------------
targets=(detector-setup detector-setup-cli text_tests rules_tests serial_tests protocol_tests sim_model_tests com_pair_tests
         app_tests hold_file run_command_line stand_in_uninstaller msi_summary)
mkdir -p "$mingw_build"
mingw_build=$(cd "$mingw_build" && pwd)
# A folder configured with another toolchain (or another Qt) starts afresh.
if [[ -f "$mingw_build/CMakeCache.txt" ]] &&
   ! grep -qxE "CMAKE_TOOLCHAIN_FILE:[A-Z]+=$qt_toolchain" "$mingw_build/CMakeCache.txt"; then
    rm -rf "$mingw_build/CMakeCache.txt" "$mingw_build/CMakeFiles"
fi
# The release is signed with a throwaway code-signing certificate made for
# this run (the signatures are checked in signing.sh), and names a project
# address, which the notices, the entries and the version resources carry.
signing=$mingw_build/signing
rm -rf "$signing"
mkdir -p "$signing"
openssl rand -hex 16 >"$signing/password"
if ! openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -nodes -subj "/CN=detector-setup CI" \
        -addext "extendedKeyUsage=codeSigning" -keyout "$signing/key.pem" -out "$signing/cert.pem" \
        >"$signing/openssl.log" 2>&1 ||
   ! openssl pkcs12 -export -inkey "$signing/key.pem" -in "$signing/cert.pem" \
        -passout "file:$signing/password" -out "$signing/cert.pfx" >>"$signing/openssl.log" 2>&1; then
    cat "$signing/openssl.log"
    die "a throwaway code-signing certificate (openssl)"
fi
project_url=https://example.org/detector-setup
build_started=$SECONDS
if ! cmake -S "$root" -B "$mingw_build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$qt_toolchain" \
        -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDS_WERROR=ON \
        -DDS_PROJECT_URL="$project_url" -DDS_SIGN_PFX="$signing/cert.pfx" \
        -DDS_SIGN_PASSWORD_FILE="$signing/password" \
        >"$mingw_build/configure.log" 2>&1; then
    cat "$mingw_build/configure.log"
    die "MinGW configure"
fi
if ! cmake --build "$mingw_build" --target "${targets[@]}" >"$mingw_build/build.log" 2>&1; then
    grep -E -B2 -A12 'error|FAILED' "$mingw_build/build.log" | head -120
    die "MinGW build"
fi
pass "MinGW build of ${targets[*]} ($((SECONDS - build_started)) s)"
bin=$mingw_build/bin

# The programs run on a bare Windows: they import only the system's DLLs
# (no Qt, C++ run-time or thread library DLLs).
system_dlls='^(advapi32|authz|cfgmgr32|comctl32|comdlg32|d3d11|d3d9|dwmapi|dxgi|gdi32|imm32'
system_dlls+='|kernel32|msvcrt|netapi32|ole32|oleaut32|setupapi|shcore|shell32|shlwapi|user32'
system_dlls+='|userenv|uxtheme|version|winmm|ws2_32|wtsapi32|api-ms-win-[a-z0-9-]+)\.dll$'
for exe in detector-setup detector-setup-cli; do
    imports=$(x86_64-w64-mingw32-objdump -p "$bin/$exe.exe" | sed -n 's/^[[:space:]]*DLL Name: //p' |
              tr '[:upper:]' '[:lower:]')
    others=$(grep -vE "$system_dlls" <<<"$imports" | paste -sd' ')
    if [[ -n "$imports" && -z "$others" ]]; then
        pass "$exe.exe imports only system DLLs ($(wc -l <<<"$imports") of them)"
    else
        fail "$exe.exe imports non-system DLLs: $others"
    fi
done

# The executables' resources: icon group, manifest, built-in rules.
for exe in detector-setup detector-setup-cli; do
    resources=$(x86_64-w64-mingw32-windres -i "$bin/$exe.exe" -J coff -O rc 2>&1 |
                grep -A2 'Type:' | grep -E 'Type:|Name:' | tr -s ' \n' ' ')
    if [[ "$resources" == *'Type: group icon Name: "IDI_ICON1"'* &&
          "$resources" == *'Type: rcdata Name: "SETRULES"'* &&
          "$resources" == *'Type: 24 Name: 1.'* ]] &&
       grep -qa 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' "$bin/$exe.exe" &&
       grep -qa 'level="asInvoker"' "$bin/$exe.exe"; then
        pass "$exe.exe carries icon IDI_ICON1, manifest (common controls 6, asInvoker), SetRules"
    else
        fail "resources of $exe.exe: $resources"
    fi
done

size_mb() { awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.1f MB", b / 1048576 }'; }
x86_64-w64-mingw32-strip -o "$mingw_build/detector-setup.stripped.exe" "$bin/detector-setup.exe"
echo "wine-stage: detector-setup.exe $(size_mb "$bin/detector-setup.exe")," \
     "stripped $(size_mb "$mingw_build/detector-setup.stripped.exe")"
rm -f "$mingw_build/detector-setup.stripped.exe"
