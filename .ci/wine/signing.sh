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
