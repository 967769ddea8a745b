#!/usr/bin/env python3
"""Runs the command-test cases of tests/commands/*.yaml: the real tolvan binary against bmcsim
through the device shim. See tests/commands/README.md for the case format."""

import argparse
import copy
import difflib
import json
import os
import re
import select
import shlex
import signal
import subprocess
import sys
import tempfile
import time

import yaml

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCENARIOS = os.path.join(REPO, "sim", "scenarios")
INVOCATION_TIMEOUT = 10
STEP_KEYS = {"args", "stdin", "status", "stdout", "stderr", "requests", "all_requests", "sleeps",
             "shim", "files", "files_after"}
CASE_KEYS = STEP_KEYS | {"name", "scenario", "patch", "steps", "state"}
SHIM_KEYS = {"device": "IPMISHIM_DEVICE", "iopl": "IPMISHIM_IOPL", "uid": "IPMISHIM_UID",
             "fail_ioctl": "IPMISHIM_FAIL_IOCTL", "timeout_ms": "IPMISHIM_TIMEOUT_MS"}
STARTUP_PICMG = ["B0 00 00", "B0 01 00"]
STARTUP_DETECTION = "18 01"


def deep_merge(target, patch):
    if not isinstance(target, dict) or not isinstance(patch, dict):
        return copy.deepcopy(patch)
    merged = dict(target)
    for key, value in patch.items():
        merged[key] = deep_merge(merged[key], value) if key in merged else copy.deepcopy(value)
    return merged


def load_scenario(name, case_dir):
    for base in (SCENARIOS, case_dir):
        for candidate in (name, name + ".json"):
            path = os.path.join(base, candidate)
            if os.path.isdir(path):
                merged = {}
                for fragment in sorted(f for f in os.listdir(path) if f.endswith(".json")):
                    with open(os.path.join(path, fragment)) as f:
                        merged = deep_merge(merged, json.load(f))
                return merged
            if os.path.isfile(path):
                with open(path) as f:
                    return json.load(f)
    raise ValueError("no scenario %r under %s or %s" % (name, SCENARIOS, case_dir))


def is_subset(expected, actual):
    if isinstance(expected, dict):
        return isinstance(actual, dict) and all(k in actual and is_subset(v, actual[k])
                                                for k, v in expected.items())
    return expected == actual


def sanitizer_preload(binary):
    """An ASan-built binary needs the ASan runtime ahead of any preloaded library."""
    try:
        out = subprocess.run(["ldd", binary], capture_output=True, text=True, timeout=10).stdout
    except (OSError, subprocess.SubprocessError):
        return []
    match = re.search(r"libasan\.so[.\d]*\s*=>\s*(\S+)", out)
    return [match.group(1)] if match else []


def file_bytes(spec):
    if isinstance(spec, dict) and "hex" in spec:
        return bytes.fromhex(spec["hex"])
    return str(spec).encode()


def strip_startup(requests):
    rest = list(requests)
    for probe in STARTUP_PICMG:
        if rest and rest[0] == probe:
            rest.pop(0)
        else:
            break
    if rest and rest[0] == STARTUP_DETECTION:
        rest.pop(0)
    return rest


class Bmcsim:
    def __init__(self, binary, scenario_file, workdir):
        self.socket = os.path.join(workdir, "bmc.sock")
        self.log = os.path.join(workdir, "bmc.log")
        self.state = os.path.join(workdir, "state.json")
        self.stderr_path = os.path.join(workdir, "bmcsim.stderr")
        self.stderr = open(self.stderr_path, "w")
        self.proc = subprocess.Popen(
            [binary, "--scenario", scenario_file, "--state", self.state, "--log", self.log,
             "--unix", self.socket],
            stdout=subprocess.PIPE, stderr=self.stderr, text=True)
        ready, _, _ = select.select([self.proc.stdout], [], [], 10)
        line = self.proc.stdout.readline() if ready else ""
        if line.strip() != "ready":
            self.stop()
            raise RuntimeError("bmcsim did not start: %s" % self.errors())

    def log_entries(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return [json.loads(line) for line in f if line.strip()]

    def errors(self):
        with open(self.stderr_path) as f:
            return f.read()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        if not self.stderr.closed:
            self.stderr.close()


class Case:
    def __init__(self, spec, case_file, options):
        unknown = set(spec) - CASE_KEYS
        if unknown:
            raise ValueError("unknown keys %s" % sorted(unknown))
        self.spec = spec
        self.name = spec.get("name", "(unnamed)")
        self.case_dir = os.path.dirname(os.path.abspath(case_file))
        self.options = options
        self.failures = []

    def fail(self, text):
        self.failures.append(text)

    def steps(self):
        if "steps" not in self.spec:
            return [self.spec]
        steps = []
        for step in self.spec["steps"]:
            unknown = set(step) - STEP_KEYS
            if unknown:
                raise ValueError("unknown step keys %s" % sorted(unknown))
            merged = dict(step)
            merged["shim"] = deep_merge(self.spec.get("shim", {}), step.get("shim", {}))
            steps.append(merged)
        return steps

    def run(self):
        with tempfile.TemporaryDirectory(prefix="tolvan-case-") as tmp:
            scenario = load_scenario(self.spec.get("scenario", "default"), self.case_dir)
            scenario = deep_merge(scenario, self.spec.get("patch", {}))
            scenario_file = os.path.join(tmp, "scenario.json")
            with open(scenario_file, "w") as f:
                json.dump(scenario, f, indent=1)
            workdir = os.path.join(tmp, "cwd")
            os.mkdir(workdir)
            bmc = Bmcsim(self.options.bmcsim, scenario_file, tmp)
            try:
                for index, step in enumerate(self.steps()):
                    self.run_step(index, step, bmc, tmp, workdir)
            finally:
                bmc.stop()
            errors = bmc.errors()
            if errors:
                self.fail("bmcsim wrote to stderr:\n" + errors)
            if "state" in self.spec:
                with open(bmc.state) as f:
                    state = json.load(f)
                if not is_subset(self.spec["state"], state):
                    self.fail("state after the run lacks %s\nstate: %s" % (
                        json.dumps(self.spec["state"]), json.dumps(state, indent=1)))

    def run_step(self, index, step, bmc, tmp, workdir):
        label = "step %d: " % (index + 1) if "steps" in self.spec else ""
        args = step.get("args", "")
        argv = shlex.split(args) if isinstance(args, str) else [str(a) for a in args]
        for name, content in (step.get("files") or {}).items():
            with open(os.path.join(workdir, name), "wb") as f:
                f.write(file_bytes(content))
        sleep_log = os.path.join(tmp, "sleeps-%d" % index)
        env = dict(os.environ)
        for key in list(env):
            if key.startswith("IPMISHIM_"):
                del env[key]
        env["IPMISHIM_UNIX"] = bmc.socket
        env["IPMISHIM_SLEEP_LOG"] = sleep_log
        shim = step.get("shim") or {}
        for key, value in shim.items():
            if key not in SHIM_KEYS:
                raise ValueError("unknown shim option %r" % key)
            env[SHIM_KEYS[key]] = str(value)
        env["LD_PRELOAD"] = " ".join(self.options.preload + [self.options.shim])
        before = len(bmc.log_entries())
        command = [self.options.tolvan] + argv
        try:
            result = subprocess.run(command, input=step.get("stdin", "").encode(), env=env,
                                    cwd=workdir, capture_output=True,
                                    timeout=INVOCATION_TIMEOUT)
            status, stdout, stderr = result.returncode, result.stdout, result.stderr
        except subprocess.TimeoutExpired as e:
            status, stdout, stderr = "timed out after %d s" % INVOCATION_TIMEOUT, e.stdout or b"", e.stderr or b""
        stdout = stdout.decode(errors="replace")
        stderr = stderr.decode(errors="replace")
        # Let the simulator finish logging the last request of the process.
        time.sleep(0.02)
        entries = [e for e in bmc.log_entries()[before:] if "request" in e]
        all_requests = [e["request"] for e in entries]
        exchange = "\n".join("    %-40s -> %s" % (e["request"], e["response"] or "(no answer)")
                             for e in entries) or "    (none)"
        problems = []
        if isinstance(status, str) or ("status" in step and status != step["status"]):
            problems.append("status: expected %s, got %s" % (step.get("status"), status))
        for stream, actual in (("stdout", stdout), ("stderr", stderr)):
            if stream in step and actual != step[stream]:
                diff = difflib.unified_diff(str(step[stream]).splitlines(True), actual.splitlines(True),
                                            "expected " + stream, "actual " + stream)
                problems.append("%s differs:\n%s\n  actual %s: %r" % (
                    stream, "".join(diff).rstrip("\n"), stream, actual))
        if "all_requests" in step and all_requests != list(step["all_requests"]):
            problems.append("all_requests: expected %s\n                got %s" % (
                step["all_requests"], all_requests))
        if "requests" in step:
            got = strip_startup(all_requests)
            if got != list(step["requests"]):
                problems.append("requests: expected %s\n            got %s" % (step["requests"], got))
        if "sleeps" in step:
            sleeps = []
            if os.path.exists(sleep_log):
                with open(sleep_log) as f:
                    sleeps = [int(line) for line in f if line.strip()]
            long_sleeps = [s for s in sleeps if s >= 1000000]
            if long_sleeps != list(step["sleeps"]):
                problems.append("sleeps: expected %s, got %s" % (step["sleeps"], long_sleeps))
        for name, content in (step.get("files_after") or {}).items():
            path = os.path.join(workdir, name)
            actual = open(path, "rb").read() if os.path.exists(path) else None
            if actual != file_bytes(content):
                problems.append("file %s: expected %r, got %r" % (name, file_bytes(content), actual))
        if problems:
            self.fail("%s%s\n  %s\n  requests on the wire:\n%s" % (
                label, shlex.join(["tolvan"] + argv), "\n  ".join(problems), exchange))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--tolvan", required=True)
    parser.add_argument("--bmcsim", required=True)
    parser.add_argument("--shim", required=True)
    parser.add_argument("-k", dest="keyword", help="run only cases whose name contains this")
    parser.add_argument("files", nargs="+")
    options = parser.parse_args()
    options.tolvan = os.path.abspath(options.tolvan)
    options.bmcsim = os.path.abspath(options.bmcsim)
    options.shim = os.path.abspath(options.shim)
    options.preload = sanitizer_preload(options.tolvan)

    ran = failed = 0
    for case_file in options.files:
        with open(case_file) as f:
            cases = yaml.safe_load(f) or []
        for spec in cases:
            name = spec.get("name", "(unnamed)")
            if options.keyword and options.keyword not in name:
                continue
            ran += 1
            label = "%s: %s" % (os.path.basename(case_file), name)
            try:
                case = Case(spec, case_file, options)
                case.run()
                failures = case.failures
            except Exception as e:  # a broken case is a failed case, not a crash of the run
                failures = ["%s: %s" % (type(e).__name__, e)]
            if failures:
                failed += 1
                print("FAIL %s" % label)
                for text in failures:
                    print("  " + text.replace("\n", "\n  "))
            else:
                print("ok   %s" % label)
    print("%d cases, %d failed" % (ran, failed))
    return 1 if failed or ran == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
