#!/bin/busybox sh
# Guest /init: runs the command list over the KCS ports (no IPMI driver loaded), then again
# through /dev/ipmi0 after loading the kernel's IPMI driver, and powers off. Results go to
# the second serial port, the console keeps the kernel's messages.
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
set -f
stty -F /dev/ttyS1 raw -echo
exec 3>/dev/ttyS1

run_commands() {
    echo "=== run $1" >&3
    while IFS= read -r line; do
        case "$line" in '' | '#'*) continue ;; esac
        # A hung command shows as status 143 instead of stalling the whole run.
        timeout 60 /bin/tolvan $line </dev/null >/tmp/out 2>/tmp/err
        status=$?
        {
            printf '$ tolvan %s\n' "$line"
            cat /tmp/out
            echo "[stderr]"
            cat /tmp/err
            echo "[status $status]"
        } >&3
    done </commands.txt
}

if [ -e /dev/ipmi0 ] || grep -q ipmi /proc/modules; then
    echo "=== error: an IPMI driver is present before the ports run" >&3
else
    run_commands ports
fi

for module in ipmi_msghandler ipmi_devintf ipmi_si; do
    insmod "/lib/modules/$module.ko" || echo "=== error: insmod $module failed" >&3
done
tries=0
while [ ! -e /dev/ipmi0 ] && [ "$tries" -lt 100 ]; do
    sleep 0.1
    tries=$((tries + 1))
done
if [ -e /dev/ipmi0 ]; then
    run_commands driver
else
    echo "=== error: /dev/ipmi0 did not appear" >&3
fi
echo "=== end" >&3
poweroff -f
