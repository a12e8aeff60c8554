#!/usr/bin/python3
"""Counts reports lost and received twice: argv[1] lists the sequence numbers the upload driver
stored (one per line), argv[2] is the publisher's report log (one JSON object per POST body, with
the whole body in "hex"). Prints "<lost> <duplicates>"."""
import json
import re
import sys
from collections import Counter

stored = {int(line) for line in open(sys.argv[1]) if line.strip()}
seen = Counter()
try:
    for line in open(sys.argv[2]):
        line = line.strip()
        if not line:
            continue
        body = bytes.fromhex(json.loads(line).get("hex", ""))
        for m in re.finditer(rb"SEQ(\d{8});", body):
            seen[int(m.group(1))] += 1
except FileNotFoundError:
    pass
lost = len(stored - set(seen))
dups = sum(n - 1 for n in seen.values())
print(lost, dups)
