#!/usr/bin/env python3
"""Integration test on a real kernel.

QEMU boots Debian's kernel with an initramfs holding busybox, the kernel's IPMI modules and the
32-bit static tolvan; QEMU's KCS device is wired to bmcsim. The guest runs the command list
twice, first over the KCS ports with no IPMI driver loaded, then through /dev/ipmi0 after
loading ipmi_si. Both runs must match each other and the expected output.

  run_qemu_test.py --tolvan T --bmcsim B --scenario DIR --work DIR [--update]

--update rewrites the expected output from this run (both runs must still agree).
"""
import argparse
import glob
import gzip
import lzma
import os
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
MODULES = ["ipmi_msghandler", "ipmi_devintf", "ipmi_si"]


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def run(cmd, **kwargs):
    return subprocess.run(cmd, check=True, capture_output=True, text=True, **kwargs).stdout


def check_static32(tolvan):
    kind = run(["file", "-L", tolvan])
    print(kind.strip())
    if "ELF 32-bit" not in kind or "statically linked" not in kind:
        fail("%s is not a 32-bit statically linked executable" % tolvan)


def kernel_package():
    """The versioned image package that Debian's linux-image-amd64 points at."""
    for attempt in range(2):
        out = subprocess.run(["apt-cache", "depends", "linux-image-amd64"],
                             capture_output=True, text=True).stdout
        found = re.findall(r"Depends: (linux-image-\S+)", out)
        if found:
            return found[0]
        if attempt == 0:
            subprocess.run(["apt-get", "update", "-qq"], check=False)
    fail("cannot find Debian's kernel image package (apt-cache depends linux-image-amd64)")


def ensure_kernel(cache):
    """Downloads and unpacks the kernel package into cache/ once; returns (vmlinuz, tree)."""
    tree = os.path.join(cache, "root")
    done = os.path.join(cache, "unpacked")
    if not os.path.exists(done):
        shutil.rmtree(cache, ignore_errors=True)
        os.makedirs(cache)
        package = kernel_package()
        print("downloading %s" % package)
        # A stale package list may name a version the archive no longer has.
        if subprocess.run(["apt-get", "download", "-q", package], cwd=cache).returncode != 0:
            subprocess.run(["apt-get", "update", "-qq"], check=False)
            subprocess.run(["apt-get", "download", "-q", package], cwd=cache, check=True)
        debs = glob.glob(os.path.join(cache, "*.deb"))
        if len(debs) != 1:
            fail("apt-get download left %d packages in %s" % (len(debs), cache))
        subprocess.run(["dpkg-deb", "-x", debs[0], tree], check=True)
        os.remove(debs[0])
        open(done, "w").close()
    images = glob.glob(os.path.join(tree, "boot", "vmlinuz-*"))
    if len(images) != 1:
        fail("no single kernel image in %s" % tree)
    return images[0], tree


def module_bytes(tree, name):
    for path in glob.glob(os.path.join(tree, "lib", "modules", "*", "kernel", "drivers", "char",
                                       "ipmi", name + ".ko*")):
        data = open(path, "rb").read()
        if path.endswith(".xz"):
            return lzma.decompress(data)
        if path.endswith(".zst"):
            return subprocess.run(["zstd", "-dc", path], check=True, capture_output=True).stdout
        if path.endswith(".gz"):
            return gzip.decompress(data)
        return data
    fail("module %s not found in the kernel package" % name)


def newc(entries):
    """A gzip'd newc cpio archive of (name, mode, data, rdev_major, rdev_minor) entries."""
    out = bytearray()

    def add(name, mode, data=b"", major=0, minor=0, ino=[0]):
        ino[0] += 1
        encoded = name.encode() + b"\0"
        fields = [ino[0], mode, 0, 0, 1, 0, len(data), 0, 0, major, minor, len(encoded), 0]
        out.extend(b"070701" + b"".join(b"%08X" % f for f in fields) + encoded)
        out.extend(b"\0" * (-len(out) % 4))
        out.extend(data)
        out.extend(b"\0" * (-len(out) % 4))

    for entry in entries:
        add(*entry)
    add("TRAILER!!!", 0)
    return gzip.compress(bytes(out), compresslevel=1)


def build_initramfs(path, tolvan, tree, commands):
    busybox = shutil.which("busybox") or "/bin/busybox"
    if "statically linked" not in run(["file", "-L", busybox]):
        fail("%s is not static (install busybox-static)" % busybox)
    entries = [(d, 0o40755, b"") for d in ["bin", "dev", "proc", "sys", "tmp", "lib",
                                            "lib/modules"]]
    entries.append(("dev/console", 0o20600, b"", 5, 1))
    entries.append(("init", 0o100755, open(os.path.join(HERE, "guest_init.sh"), "rb").read()))
    entries.append(("bin/busybox", 0o100755, open(busybox, "rb").read()))
    entries.append(("bin/tolvan", 0o100755, open(tolvan, "rb").read()))
    entries.append(("commands.txt", 0o100644, open(commands, "rb").read()))
    for name in MODULES:
        entries.append(("lib/modules/%s.ko" % name, 0o100644, module_bytes(tree, name)))
    with open(path, "wb") as f:
        f.write(newc(entries))


def start_bmcsim(bmcsim, scenario, log):
    sim = subprocess.Popen([bmcsim, "--scenario", scenario, "--log", log, "--tcp", "0"],
                           stdout=subprocess.PIPE, text=True)
    line = sim.stdout.readline().strip()
    if not line.isdigit():
        sim.kill()
        fail("bmcsim did not announce its port (got %r)" % line)
    return sim, int(line)


def boot(vmlinuz, initramfs, port, work, timeout):
    console = os.path.join(work, "console.log")
    results = os.path.join(work, "results.txt")
    for path in (console, results):
        if os.path.exists(path):
            os.remove(path)
    cmd = ["qemu-system-x86_64", "-accel", "tcg", "-m", "512", "-smp", "1", "-nodefaults",
           "-no-reboot", "-display", "none", "-monitor", "none",
           "-kernel", vmlinuz, "-initrd", initramfs,
           "-append", "console=ttyS0 loglevel=4 panic=-1",
           "-serial", "file:" + console, "-serial", "file:" + results,
           "-chardev", "socket,id=ipmi0,host=127.0.0.1,port=%d,reconnect=10" % port,
           "-device", "ipmi-bmc-extern,id=bmc0,chardev=ipmi0",
           "-device", "isa-ipmi-kcs,bmc=bmc0"]
    started = time.monotonic()
    try:
        subprocess.run(cmd, timeout=timeout, check=True)
    except subprocess.TimeoutExpired:
        show_console(console)
        fail("the guest did not power off within %d s" % timeout)
    print("guest ran %.0f s" % (time.monotonic() - started))
    return open(results, "rb").read().decode("utf-8", "replace")


def show_console(console):
    if os.path.exists(console):
        print("--- guest console (last lines)")
        print("\n".join(open(console, errors="replace").read().splitlines()[-40:]))


def split_runs(text):
    runs = {}
    current = None
    for line in text.splitlines(keepends=True):
        if line.startswith("=== "):
            marker = line[4:].strip()
            if marker.startswith("error"):
                fail("guest: " + marker)
            current = marker[4:] if marker.startswith("run ") else None
            if current is not None:
                runs[current] = ""
        elif current is not None:
            runs[current] += line
    if "=== end" not in text:
        fail("the guest did not finish its runs")
    return runs


def show_diff(name_a, a, name_b, b):
    import difflib
    sys.stdout.writelines(difflib.unified_diff(a.splitlines(True), b.splitlines(True),
                                               name_a, name_b))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tolvan", required=True)
    parser.add_argument("--bmcsim", required=True)
    parser.add_argument("--scenario", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--commands", default=os.path.join(HERE, "commands.txt"))
    parser.add_argument("--expected", default=os.path.join(HERE, "expected.txt"))
    parser.add_argument("--timeout", type=int, default=240)
    parser.add_argument("--update", action="store_true")
    args = parser.parse_args()

    os.makedirs(args.work, exist_ok=True)
    check_static32(args.tolvan)
    vmlinuz, tree = ensure_kernel(os.path.join(args.work, "kernel"))
    initramfs = os.path.join(args.work, "initramfs.gz")
    build_initramfs(initramfs, args.tolvan, tree, args.commands)

    log = os.path.join(args.work, "bmcsim.log")
    if os.path.exists(log):
        os.remove(log)
    sim, port = start_bmcsim(args.bmcsim, args.scenario, log)
    try:
        text = boot(vmlinuz, initramfs, port, args.work, args.timeout)
    finally:
        sim.terminate()
        sim.wait(timeout=10)

    runs = split_runs(text)
    if set(runs) != {"ports", "driver"}:
        show_console(os.path.join(args.work, "console.log"))
        fail("expected a ports run and a driver run, got %s" % sorted(runs))
    # The driver transport opens the device with a PICMG probe; its presence in the BMC's
    # log shows the second run really went through /dev/ipmi0.
    if '"request":"B0 00 00"' not in open(log).read().replace(" ", " "):
        fail("no request reached the BMC through the device driver")

    ok = True
    if runs["ports"] != runs["driver"]:
        print("FAIL: the KCS ports and the device driver answered differently")
        show_diff("ports", runs["ports"], "driver", runs["driver"])
        ok = False
    if args.update:
        with open(args.expected, "w") as f:
            f.write(runs["ports"])
        print("wrote %s" % args.expected)
    else:
        expected = open(args.expected).read() if os.path.exists(args.expected) else ""
        for name in ("ports", "driver"):
            if runs[name] != expected:
                print("FAIL: the %s run differs from %s" % (name, args.expected))
                show_diff("expected", expected, name, runs[name])
                ok = False
    commands = runs["ports"].count("$ tolvan ")
    print("%d commands, %s" % (commands, "both transports agree" if ok else "mismatch"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
