#!/usr/bin/env python3
"""A small Open Job Description runner for tests: checks a jobtemplate-2023-09
template against the schema's rules the job writer must keep, resolves its
parameters (defaults, or NAME=VALUE given, PATH values mapped by --map
FROM=TO), expands each step's CHUNK[INT] range into chunks as a runner does,
and runs the steps' tasks in dependency order. Exit 0 when every task
succeeded; prints one line a task: "STEP TASK-RANGE exit CODE".

usage: openjd_runner.py TEMPLATE [--map FROM=TO] [NAME=VALUE ...]
"""
import json
import re
import subprocess
import sys

IDENTIFIER = re.compile(r"^[A-Za-z_][A-Za-z0-9_]{0,63}$")


def fail(message):
    print("openjd_runner: " + message, file=sys.stderr)
    sys.exit(3)


def expand_range(text):
    """Frames of a range expression: items N, A-B, A-B:S joined by commas; overlaps refused."""
    frames = []
    for item in text.split(","):
        m = re.fullmatch(r"\s*(-?\d+)(?:\s*-\s*(-?\d+)(?::(\d+))?)?\s*", item)
        if not m:
            fail("bad range item %r in %r" % (item, text))
        a = int(m.group(1))
        b = int(m.group(2)) if m.group(2) is not None else a
        step = int(m.group(3)) if m.group(3) else 1
        if b < a or step < 1:
            fail("bad range item %r" % item)
        frames.extend(range(a, b + 1, step))
    if len(set(frames)) != len(frames):
        fail("overlapping range %r" % text)
    return sorted(frames)


def range_text(frames):
    """A chunk written back as a range expression, with runs and steps."""
    items, i = [], 0
    while i < len(frames):
        j = i
        if i + 1 < len(frames):
            step = frames[i + 1] - frames[i]
            while j + 1 < len(frames) and frames[j + 1] - frames[j] == step:
                j += 1
        if j - i >= 2 or (j > i and frames[j] - frames[i] == 1):
            step = frames[i + 1] - frames[i]
            items.append("%d-%d" % (frames[i], frames[j]) + ("" if step == 1 else ":%d" % step))
            i = j + 1
        else:
            items.append(str(frames[i]))
            i += 1
    return ",".join(items)


def resolve(text, values):
    def field(m):
        name = m.group(1).strip()
        if name not in values:
            fail("unknown format string {{%s}}" % name)
        return str(values[name])

    return re.sub(r"\{\{([^}]*)\}\}", field, text)


def check_template(t):
    if t.get("specificationVersion") != "jobtemplate-2023-09":
        fail("not jobtemplate-2023-09")
    if not 1 <= len(t["name"]) <= 128:
        fail("a name of %d characters" % len(t["name"]))
    if len(t.get("description", "")) > 2048:
        fail("a description of %d characters" % len(t["description"]))
    for p in t.get("parameterDefinitions", []):
        if not IDENTIFIER.match(p["name"]):
            fail("parameter name %r" % p["name"])
        if p["type"] not in ("STRING", "INT", "FLOAT", "PATH"):
            fail("parameter type %r" % p["type"])
        if p["type"] == "PATH":
            if p.get("objectType") not in (None, "FILE", "DIRECTORY"):
                fail("objectType %r" % p.get("objectType"))
            if p.get("dataFlow") not in (None, "NONE", "IN", "OUT", "INOUT"):
                fail("dataFlow %r" % p.get("dataFlow"))
    names = [s["name"] for s in t["steps"]]
    if len(set(names)) != len(names):
        fail("two steps of one name")
    for s in t["steps"]:
        for d in s.get("dependencies", []):
            if d["dependsOn"] not in names or d["dependsOn"] == s["name"]:
                fail("step %s depends on %r" % (s["name"], d["dependsOn"]))
        run = s["script"]["actions"]["onRun"]
        cancel = run.get("cancelation")
        if cancel and cancel["mode"] == "NOTIFY_THEN_TERMINATE":
            if not 1 <= cancel.get("notifyPeriodInSeconds", 120) <= 600:
                fail("notifyPeriodInSeconds out of 1..600")
        for task_param in s.get("parameterSpace", {}).get("taskParameterDefinitions", []):
            if task_param["type"].startswith("CHUNK") and "TASK_CHUNKING" not in t.get("extensions", []):
                fail("CHUNK[INT] without the TASK_CHUNKING extension")


def main():
    args = sys.argv[1:]
    if not args:
        fail(__doc__)
    template = json.load(open(args[0]))
    check_template(template)
    mapping, given = [], {}
    rest = args[1:]
    while rest:
        arg = rest.pop(0)
        if arg == "--map":
            source, target = rest.pop(0).split("=", 1)
            mapping.append((source, target))
        else:
            name, value = arg.split("=", 1)
            given[name] = value
    values = {}
    for p in template.get("parameterDefinitions", []):
        value = given.pop(p["name"], p.get("default"))
        if value is None:
            fail("no value for parameter " + p["name"])
        if p["type"] == "INT":
            value = int(value)
            if not p.get("minValue", value) <= value <= p.get("maxValue", value):
                fail("%s=%d outside %s..%s" % (p["name"], value, p.get("minValue"), p.get("maxValue")))
        if p["type"] == "PATH":
            for source, target in mapping:
                if value == source or value.startswith(source.rstrip("/") + "/"):
                    value = target + value[len(source):]
            if not value.startswith("/"):
                fail("a PATH parameter that is not absolute: " + value)
        values["Param." + p["name"]] = value
        values["RawParam." + p["name"]] = value
    if given:
        fail("no such parameters: " + ", ".join(given))

    done, steps, status = set(), list(template["steps"]), 0
    while steps:
        ready = [s for s in steps if all(d["dependsOn"] in done for d in s.get("dependencies", []))]
        if not ready:
            fail("the steps' dependencies form a loop")
        step = ready[0]
        steps.remove(step)
        tasks = [{}]
        for tp in step.get("parameterSpace", {}).get("taskParameterDefinitions", []):
            frames = expand_range(resolve(tp["range"], values))
            if tp["type"] == "CHUNK[INT]":
                chunks = tp["chunks"]
                size = int(resolve(str(chunks["defaultTaskCount"]), values))
                if size < 1:
                    fail("a chunk of %d" % size)
                if chunks["rangeConstraint"] == "CONTIGUOUS":
                    parts, run = [], []
                    for f in frames:
                        if run and (f != run[-1] + 1 or len(run) == size):
                            parts.append(run)
                            run = []
                        run.append(f)
                    parts.append(run)
                else:
                    parts = [frames[i:i + size] for i in range(0, len(frames), size)]
                tasks = [dict(t, **{"Task.Param." + tp["name"]: range_text(p)}) for t in tasks for p in parts]
            else:
                tasks = [dict(t, **{"Task.Param." + tp["name"]: f}) for t in tasks for f in frames]
        run = step["script"]["actions"]["onRun"]
        for task in tasks:
            scope = dict(values, **task)
            command = [resolve(run["command"], scope)] + [resolve(a, scope) for a in run.get("args", [])]
            code = subprocess.run(command, stdout=subprocess.DEVNULL).returncode
            label = ",".join(str(v) for v in task.values()) or "-"
            print("%s %s exit %d" % (step["name"], label, code))
            if code != 0:
                status = 1
        if status:
            break  # a failed step leaves the steps depending on it unrun
        done.add(step["name"])
    sys.exit(status)


if __name__ == "__main__":
    main()
