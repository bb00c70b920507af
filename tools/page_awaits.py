#!/usr/bin/python3
"""The functions of the page's game that can be on the stack while the page
awaits the player (a line, a key) or the kept games' store: those that
Asyncify must be able to pause and resume, and no others, so that the rest
of arena.js stays as small as it compiles.

Reads the text form (wasm-dis) of the game linked without Asyncify, with its
function names, and writes a JSON list of name patterns for ASYNCIFY_ONLY.
A function is listed when it can reach an awaited import by direct calls or
by indirect ones; an indirect call may reach any function of the table with
its signature, so that no virtual call or std::function is missed. The
patterns are the names cut before their parameters ("playGame*"): a pattern
that matches more functions than needed only costs bytes, never a pause.
Usage: page_awaits.py GAME.wat AWAITED,IMPORTS > LIST.json
"""
import json
import re
import sys

# The facets of money and of time, which the C++ library puts in every
# locale but which the game never uses (it formats no money, no dates: no
# put_money, get_time or put_time, nor the facets themselves): no call
# reaches them, so none of them is on the stack when the page awaits, and
# none is made able to pause. They would be most of the rest. Game code
# that comes to call one is refused, so that this stays true.
NEVER_CALLED = re.compile(r"^std::__2::(__)?(money|time)_(get|put)|^std::__2::moneypunct")
# The C library calls through pointers only its own functions (a stream's
# read, write and seek, printf's argument readers) and the C++ runtime's
# (a cast's type checks): no game code, and none of them awaits. A C name
# (no "::" and no parameters) that begins "arena" is one of the page's own
# entries, which call the game's.
PAGE_ENTRY = "arena"
FUNCTION = re.compile(r"^ \(func \$(\S+?)(?=[ )]|$)(.*)$")
CALL = re.compile(r"\(call \$(\S+?)(?=[\s)]|$)")
CALL_INDIRECT = re.compile(r"\(call_indirect \(type \$(\S+?)\)")
TABLE_ENTRY = re.compile(r"\$(\S+?)(?=[ )])")


def decoded(name):
    """A name as the wasm text escapes it (\\28 for "(") in plain text."""
    return re.sub(r"\\([0-9a-f]{2})", lambda m: chr(int(m.group(1), 16)), name)


def signature(header):
    """A function's signature named as wasm-dis names types: i32_i32_=>_none."""
    params = re.findall(r"\(param \$\S+ (\w+)\)", header)
    results = re.findall(r"\(result (\w+)\)", header)
    return "_".join(params or ["none"]) + "_=>_" + "_".join(results or ["none"])


def read_calls(lines):
    """Each function's signature, the functions it calls, the signatures it
    calls indirectly, and the table's functions."""
    signatures, calls, indirect, table = {}, {}, {}, []
    current = None
    for line in lines:
        found = FUNCTION.match(line)
        if found:
            current = decoded(found.group(1))
            signatures[current] = signature(found.group(2))
            calls[current], indirect[current] = set(), set()
        elif line.startswith(" (elem"):
            table += [decoded(name) for name in TABLE_ENTRY.findall(line[line.index(")") + 1:])]
        elif current:
            calls[current].update(decoded(name) for name in CALL.findall(line))
            indirect[current].update(CALL_INDIRECT.findall(line))
    return signatures, calls, indirect, table


def is_c(name):
    """Whether a function has a C name: the C library's, or the page's entries."""
    return "::" not in name and "(" not in name


def callers_of(awaited, signatures, calls, indirect, table):
    """Every function that can reach one of awaited, however far down."""
    by_signature = {}
    for name in table:
        if NEVER_CALLED.match(name):
            continue
        by_signature.setdefault(signatures.get(name), set()).add(name)
    called_by = {}
    for caller in calls:
        if NEVER_CALLED.match(caller):
            continue
        callees = set(calls[caller])
        library = is_c(caller) and not caller.startswith(PAGE_ENTRY)
        for kind in indirect[caller]:
            targets = by_signature.get(kind, set())
            if library:
                targets = {name for name in targets if is_c(name)}
            callees |= targets
        for callee in callees:
            called_by.setdefault(callee, set()).add(caller)
    reached, waiting = set(), list(awaited)
    while waiting:
        for caller in called_by.get(waiting.pop(), ()):
            if caller not in reached:
                reached.add(caller)
                waiting.append(caller)
    return reached


def pattern(name):
    """A name cut before its parameters or template arguments; a leading
    namespace in brackets or a return type becomes a wildcard. A copy that
    the optimiser made (name.1) is matched by the same pattern."""
    name = re.sub(r"\.\d+$", "", name)
    lead = ""
    for prefix in ("(anonymous namespace)::", "void ", "int ", "bool ", "unsigned int "):
        if name.startswith(prefix):
            name, lead = name[len(prefix):], "*"
    return lead + re.match(r"[^(< ]*", name).group(0) + "*"


def uncovered(patterns):
    """The patterns less those that another one covers ("std::__2::basic_string*"
    covers "std::__2::basic_stringbuf*"): Asyncify takes the first that
    matches a name, and warns of a pattern that matched none."""

    def covers(wider, narrower):
        core, inner = wider.strip("*"), narrower.strip("*")
        if wider.startswith("*"):
            return core in inner
        return not narrower.startswith("*") and inner.startswith(core)

    return sorted(p for p in patterns if not any(q != p and covers(q, p) for q in patterns))


def main():
    with open(sys.argv[1], encoding="utf-8") as text:
        lines = text.read().split("\n")
    awaited = sys.argv[2].split(",")
    signatures, calls, indirect, table = read_calls(lines)
    missing = [name for name in awaited if not any(name in callees for callees in calls.values())]
    if missing:
        sys.exit(f"page_awaits.py: nothing calls {', '.join(missing)}: is the list of awaits right?")
    users = sorted(caller for caller, callees in calls.items() if not caller.startswith("std::")
                   and any(NEVER_CALLED.match(callee) for callee in callees))
    if users:
        sys.exit(f"page_awaits.py: {users[0]} uses a facet of money or time: "
                 "take it out of NEVER_CALLED")
    reached = callers_of(awaited, signatures, calls, indirect, table)
    print(json.dumps(uncovered({pattern(name) for name in reached}), indent=0))


if __name__ == "__main__":
    main()
