"""Runs every kivora-cli subcommand with --json, in success, refusal and failure, and checks
each document against the schema, its exit status and outcome, and that a message whose
words show a number in parentheses carries it.

check_json_schema.py KIVORA_CLI SCHEMA
"""
import json, os, re, subprocess, sys, tempfile

import jsonschema

cli = os.path.abspath(sys.argv[1])
with open(sys.argv[2], encoding="utf-8") as f:
    validator = jsonschema.Draft202012Validator(json.load(f))
work = tempfile.TemporaryDirectory()
os.chdir(work.name)
for name in ("data.bin", "other.bin"):
    with open(name, "wb") as f:
        f.write(os.urandom(20 * 1024 - 7))
os.mkdir("no-plugins")
DEF = "data.kvr"


def damage():  # loses part 3 and damages part 5
    os.remove("data03.bin")
    with open("data05.bin", "r+b") as part:
        part.seek(100)
        part.write(bytes([part.read(1)[0] ^ 1]))


rows = [  # (arguments, exit status, outcome), or an action on the set
    (["split", "data.bin", "-s", "1", "--no-random", "--plain", "-e", "bin", "--recovery", "1"], 0, "success"),
    (["test", DEF], 0, "success"),
    (["info", DEF], 0, "success"),
    (["plugins", "--plugin-dir", "no-plugins"], 0, "success"),
    (["join", DEF, "--output", "joined.bin"], 0, "success"),
    (["resplit", DEF, "data.bin", "--all"], 0, "success"),
    (["repair", DEF, "--dry-run"], 0, "success"),
    (["add-recovery", DEF, "1"], 0, "success"),
    (["join", DEF, "-o", "-"], 2, "usage"),
    (["add-recovery", DEF, "300"], 2, "usage"),
    (["split", "data.bin", "--bogus"], 2, "usage"),
    (["resplit", DEF, "data.bin", "--parts", "9x"], 2, "usage"),
    (["bogus"], 2, "usage"),
    (["split", "nosuch"], 1, "failed"),
    (["info", "nosuch.kvr"], 1, "failed"),
    (["send", DEF], 1, "failed"),
    (["test", "nosuch.kvr"], 1, "failed"),
    (["check", "nosuch-list.txt"], 1, "failed"),
    (["check", "ftp://user:secret@127.0.0.1/data.kvr"], 1, "failed"),
    (["resplit", DEF, "other.bin", "--parts", "0"], 1, "failed"),
    damage,
    (["test", DEF], 1, "problems-found"),
    (["join", DEF, "--output", "joined.bin", "--overwrite"], 1, "problems-found"),
    (["join", DEF, "--output", "joined.bin", "--overwrite", "--skip-missing", "--force-corrupt"], 3, "incomplete"),
    (["add-recovery", DEF, "1"], 1, "problems-found"),
    (["repair", DEF], 1, "problems-found"),
]
faults = []
for row in rows:
    if callable(row):
        row()
        continue
    args, exit_status, outcome = row
    run = subprocess.run([cli, *args, "--json"], capture_output=True, stdin=subprocess.DEVNULL)
    line = " ".join(args)
    try:
        document = json.loads(run.stdout)
    except ValueError:
        faults.append(f"{line}: not one JSON document: {run.stdout!r}")
        continue
    faults += [f"{line}: {error.message}" for error in validator.iter_errors(document)]
    if (run.returncode, document.get("outcome")) != (exit_status, outcome):
        faults.append(f"{line}: exit {run.returncode}, {document.get('outcome')}")
    for message in document.get("messages", []):
        words = message.get("text", "") + "\n" + message.get("detail", "")
        if re.search(r"\(\d{3,5}\)", words) and message.get("number") is None:
            faults.append(f"{line}: no number in {message}")
print("\n".join(faults) or "every document matches the schema")
sys.exit(1 if faults else 0)
