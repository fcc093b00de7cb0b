# Sourced by .ci/wine-stage.sh last: every file of the release the build
# signed (with the throwaway certificate build.sh made for this run) carries
# a valid SHA-256 Authenticode signature by it: the two programs, the
# uninstaller (as the installer wrote it), the installer and the MSI. The
# signed files have run in the checks before.

signed_ok() {
    local file out failed=
    for file in "$package/detector-setup.exe" "$package/detector-setup-cli.exe" \
            "$work/uninstall-installed.exe" "$setup" "$msi"; do
        out=$(osslsigncode verify -CAfile "$signing/cert.pem" -in "$file" 2>&1)
        if ! grep -q '^Signature verification: ok' <<<"$out" ||
           ! grep -qi 'Message digest algorithm *: SHA256' <<<"$out" ||
           ! grep -q 'detector-setup CI' <<<"$out"; then
            echo "$out" | tail -15
            failed+=" $(basename "$file")"
        fi
    done
    [[ -z "$failed" ]] || { echo "wine-stage: not signed right:$failed"; return 1; }
}
if signed_ok; then
    pass "osslsigncode verify: detector-setup.exe, detector-setup-cli.exe, uninstall.exe," \
         "$(basename "$setup"), $(basename "$msi") signed (SHA-256) with the run's certificate"
else
    fail "signatures"
fi

# The stage's release is signed without a timestamp: the configure step and
# each signed file say so; a build without a certificate says it is unsigned.
signing_said() {
    grep -q 'signed WITHOUT A TIMESTAMP' "$mingw_build/configure.log" ||
        { echo "wine-stage: the configure step does not warn of the missing timestamp"; return 1; }
    local copy=$work/unsigned.exe out
    cp "$package/detector-setup-cli.exe" "$copy"
    printf "ds_product='x'\nds_project_url=''\nds_uninstaller_description=''\nds_sign_pfx=''\n" >"$work/unsigned.conf"
    out=$(env -u DS_SIGN_PFX bash "$root/scripts/windows-finalize.sh" "$work/unsigned.conf" program "$copy" 2>&1)
    grep -q "$copy is UNSIGNED" <<<"$out" ||
        { echo "$out"; echo "wine-stage: an unsigned file is not said to be unsigned"; return 1; }
    cp "$package/detector-setup-cli.exe" "$copy"
    out=$(bash "$root/scripts/windows-finalize.sh" "$mingw_build/windows-finalize.conf" program "$copy" 2>&1)
    grep -q "$copy is signed WITHOUT A TIMESTAMP" <<<"$out" ||
        { echo "$out"; echo "wine-stage: a signature without a timestamp is not said so"; return 1; }
}
if signing_said; then
    pass "signing said loudly: a release signed without a timestamp warns at configure time and" \
         "for each file; a file without a certificate is said to be unsigned"
else
    fail "what signing says"
fi
