#!/usr/bin/env python3
"""tolvan and the device shim against an independent BMC: OpenIPMI's ipmi_sim, reached over
its VM-protocol serial interface on a loopback TCP port. Checks Get Device ID through the
system interface and a request bridged over IPMB to a second controller."""

import argparse
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "commands"))
from run_command_tests import sanitizer_preload  # noqa: E402

SKIP = 77  # CTest SKIP_RETURN_CODE

# mc_add address device-id sdrs revision fw-major fw-minor support manufacturer product
EMULATION = """\
mc_setbmc 0x20
mc_add 0x20 0 no-device-sdrs 0x23 9 8 0x9f 0x1291 0xf02
mc_enable 0x20
mc_add 0x30 1 no-device-sdrs 0x05 1 2 0x01 0x4321 0x0055
mc_enable 0x30
"""
# What those controllers answer to Get Device ID (ipmi_sim keeps only the revision's low
# nibble and reports IPMI 2.0 with no auxiliary firmware data).
BMC_DEVICE_ID = "00 03 09 08 02 9F 91 12 00 02 0F 00 00 00 00 \n"
BRIDGED_DEVICE_ID = "data: 00 01 05 01 02 02 01 21 43 00 55 00 00 00 00 00\n"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def listening(port):
    """True once something listens on 127.0.0.1:port (read from /proc, so no connection is
    made: ipmi_sim serves one VM client at a time)."""
    wanted = "0100007F:%04X" % port
    with open("/proc/net/tcp") as f:
        for line in f.readlines()[1:]:
            fields = line.split()
            if fields[1] == wanted and fields[3] == "0A":
                return True
    return False


def run(command, env):
    result = subprocess.run(command, env=env, capture_output=True, text=True, timeout=10)
    return result.returncode, result.stdout, result.stderr


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--tolvan", required=True)
    parser.add_argument("--shim", required=True)
    parser.add_argument("--probe", required=True)
    options = parser.parse_args()
    simulator = shutil.which("ipmi_sim")
    if simulator is None:
        print("ipmi_sim not installed (Debian package openipmi); skipped")
        return SKIP

    failures = []
    with tempfile.TemporaryDirectory(prefix="tolvan-ipmi-sim-") as tmp:
        port = free_port()
        with open(os.path.join(tmp, "lan.conf"), "w") as f:
            f.write('name "tolvan"\nset_working_mc 0x20\n  serial kcs 127.0.0.1 %d codec VM\n' % port)
        with open(os.path.join(tmp, "emu.cmds"), "w") as f:
            f.write(EMULATION)
        log = open(os.path.join(tmp, "ipmi_sim.log"), "w")
        sim = subprocess.Popen([simulator, "-c", "lan.conf", "-f", "emu.cmds", "-n", "-s",
                                os.path.join(tmp, "state")],
                               cwd=tmp, stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        try:
            deadline = time.monotonic() + 10
            while not listening(port):
                if sim.poll() is not None or time.monotonic() > deadline:
                    log.flush()
                    print("ipmi_sim did not start listening on port %d:" % port)
                    print(open(os.path.join(tmp, "ipmi_sim.log")).read())
                    return 1
                time.sleep(0.05)

            env = {k: v for k, v in os.environ.items() if not k.startswith("IPMISHIM_")}
            env["IPMISHIM_TCP"] = "127.0.0.1:%d" % port
            env["IPMISHIM_SLEEP_LOG"] = os.path.join(tmp, "sleeps")
            env["LD_PRELOAD"] = " ".join(sanitizer_preload(options.tolvan) + [os.path.abspath(options.shim)])

            status, out, err = run([options.tolvan, "-raw", "6", "1"], env)
            if (status, out, err) != (0, BMC_DEVICE_ID, ""):
                failures.append("tolvan -raw 6 1: status %r stdout %r stderr %r, expected 0 %r ''"
                                % (status, out, err, BMC_DEVICE_ID))

            status, out, err = run([options.probe, "ipmb", "0", "30", "6", "1"], env)
            if status != 0 or BRIDGED_DEVICE_ID not in out:
                failures.append("bridged Get Device ID to 0x30: status %r stdout %r stderr %r, expected %r"
                                % (status, out, err, BRIDGED_DEVICE_ID))
        finally:
            sim.terminate()
            try:
                sim.wait(timeout=5)
            except subprocess.TimeoutExpired:
                sim.kill()
                sim.wait()
            log.close()

    for text in failures:
        print("FAIL " + text)
    if not failures:
        print("ok   tolvan and the shim against ipmi_sim")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
