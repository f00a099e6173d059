#!/usr/bin/env python3
"""The Delphi unit (vxlrcv.pas) and the Visual Basic module (vxlrcv.bas)
against the C header (vxlrcv.h) and the application build's export table
(vxlrcv.def): the same exports, each with the same number of arguments,
pointers passed by reference and everything else by value, the same kind of
result (none or a 32-bit integer); the same procedural types for binding at
run time (Pascal); the same constants with the same values.

With the application guide, its Visual Basic example too: every name of
the module it uses is one the module defines, and each export it calls
gets as many arguments as its Declare has.

usage: bindings_check.py INCLUDE-DIR DEF-FILE [GUIDE]
"""
import re
import sys

include, def_file = sys.argv[1], sys.argv[2]
failures = []


def read(name):
    with open(name, encoding="utf-8") as f:
        return f.read()


def strip_c_comments(text):
    return re.sub(r"/\*.*?\*/", "", text, flags=re.S)


# --- the export table: the application build's names ---
exports = set()
in_exports = False
for line in read(def_file).splitlines():
    line = line.split(";")[0].strip()
    if line == "EXPORTS":
        in_exports = True
    elif in_exports and line:
        exports.add(line.split()[0])

# --- the C header ---
header = strip_c_comments(read(f"{include}/vxlrcv.h"))


def c_params(text):
    text = text.strip()
    if text == "void":
        return []
    # A void * is a window handle, passed by value; other pointers are the
    # caller's records and counters, passed by reference.
    return ["ref" if "*" in p and not p.strip().startswith("void *") else "val" for p in text.split(",")]


c_exports = {}  # name -> (returns, [val/ref...]) for the application build
branch = []
for line in header.splitlines():
    s = line.strip()
    if s.startswith("#ifndef VXLRCV_SETUP_BUILD"):
        branch.append("app")
        continue
    if s.startswith("#else") and branch and branch[-1] == "app":
        branch[-1] = "setup"
        continue
    if s.startswith(("#if", "#ifdef", "#ifndef")):
        branch.append("other")
        continue
    if s.startswith("#endif"):
        branch and branch.pop()
        continue
    m = re.match(r"(vxl_i32|void) VXLAPI (\w+)\((.*)\);$", s)
    if m and "setup" not in branch:
        c_exports[m.group(2)] = (m.group(1) != "void", c_params(m.group(3)))

c_types = {}  # Vxl<Name>Proc -> (returns, params)
for m in re.finditer(r"typedef (vxl_i32|void)\s*\(VXLAPI \*Vxl(\w+)Proc\)\((.*?)\);", header):
    c_types[m.group(2)] = (m.group(1) != "void", c_params(m.group(3)))

constants = {}
for m in re.finditer(r"^#define (VXL\w+) +(\d+|\"[^\"]*\")", header, re.M):
    constants[m.group(1)] = m.group(2)

if set(c_exports) != exports:
    failures.append(f"vxlrcv.h declares {sorted(c_exports)}, the export table lists {sorted(exports)}")
if not constants or not c_types:
    failures.append("vxlrcv.h: no constants or procedure types found (parser out of step)")


def compare(where, name, got, want):
    if got != want:
        failures.append(f"{where}: {name} is (result {got[0]}, arguments {got[1]}), "
                        f"vxlrcv.h has (result {want[0]}, arguments {want[1]})")


# --- Visual Basic ---
bas = read(f"{include}/vxlrcv.bas")
bas_code = "\n".join(l.split("'")[0] if not l.lstrip().startswith("'") else "" for l in bas.splitlines())
vb = {}
for m in re.finditer(r"^Public Declare (Function|Sub) (\w+) Lib \"([^\"]+)\" \((.*?)\)( As (\w+))?[ \t]*$",
                     bas_code, re.M):
    kind, name, lib, params, _, result = m.groups()
    if lib != "VxlRcv.dll":
        failures.append(f"vxlrcv.bas: {name} is declared in {lib}, not VxlRcv.dll")
    args = []
    for p in filter(None, (p.strip() for p in params.split(","))):
        pm = re.fullmatch(r"(ByVal|ByRef) (\w+) As (\w+)", p)
        if not pm:
            failures.append(f"vxlrcv.bas: {name}: argument '{p}' does not say ByVal or ByRef with a type")
            continue
        if pm.group(1) == "ByVal" and pm.group(3) != "Long":
            failures.append(f"vxlrcv.bas: {name}: {pm.group(2)} is passed by value as {pm.group(3)}, not a Long")
        args.append("val" if pm.group(1) == "ByVal" else "ref")
    if kind == "Function" and result != "Long":
        failures.append(f"vxlrcv.bas: {name} returns {result}, not Long")
    if kind == "Sub" and result:
        failures.append(f"vxlrcv.bas: Sub {name} has a result type")
    vb[name] = (kind == "Function", args)
if set(vb) != set(c_exports):
    failures.append(f"vxlrcv.bas declares {sorted(vb)}, vxlrcv.h {sorted(c_exports)}")
for name in set(vb) & set(c_exports):
    compare("vxlrcv.bas", name, vb[name], c_exports[name])
if not re.search(r'Declare Sub CopyMemory Lib "kernel32" Alias "RtlMoveMemory" \(ByRef \w+ As Any, '
                 r'ByRef \w+ As Any, ByVal \w+ As Long\)', bas_code):
    failures.append("vxlrcv.bas: no CopyMemory declaration (RtlMoveMemory)")
for name, value in constants.items():
    m = re.search(rf"^Public Const {name} As (Long|String) = (\S+)", bas_code, re.M)
    if not m or m.group(2) != value:
        failures.append(f"vxlrcv.bas: constant {name} is {m.group(2) if m else 'missing'}, vxlrcv.h has {value}")
# The record's field offsets the helpers read (worked out from the layout:
# four bytes, four 32-bit fields, one byte, the payload).
want_offsets = {"FLAGS": 0, "CLASS": 1, "CLASS_HIGH_BIT": 2, "SEGMENTED": 3, "NUMBER": 4, "AUX": 8,
                "SEGMENT": 12, "EXPLICIT_LENGTH": 16, "PAYLOAD_LENGTH": 20, "PAYLOAD": 21}
for field, offset in want_offsets.items():
    m = re.search(rf"^Public Const VXL_OFS_{field} As Long = (\d+)", bas_code, re.M)
    if not m or int(m.group(1)) != offset:
        failures.append(f"vxlrcv.bas: VXL_OFS_{field} is {m.group(1) if m else 'missing'}, not {offset}")
if not re.search(r"^Public Const VXL_RECORD_SIZE As Long = 57$", bas_code, re.M):
    failures.append("vxlrcv.bas: VXL_RECORD_SIZE is not 57")

# --- Pascal ---
pas = read(f"{include}/vxlrcv.pas")
pas_code = re.sub(r"\{.*?\}", "", pas, flags=re.S)


def pascal_params(text):
    args = []
    for group in filter(None, (g.strip() for g in (text or "").split(";"))):
        gm = re.fullmatch(r"(var |const )?([\w, ]+):\s*(\w+)", group)
        if not gm:
            failures.append(f"vxlrcv.pas: cannot read the argument group '{group}'")
            continue
        names = [n for n in gm.group(2).split(",") if n.strip()]
        args += ["ref" if gm.group(1) == "var " else "val"] * len(names)
    return args


pascal = {}
for m in re.finditer(r"^(function|procedure) (\w+)(?:\((.*?)\))?(?:: (\w+))?; stdcall; external (\w+|'[^']*');",
                     pas_code, re.M):
    kind, name, params, result, lib = m.groups()
    if lib not in ("VxlRcvDll", "'VxlRcv.dll'"):
        failures.append(f"vxlrcv.pas: {name} is external in {lib}")
    if (kind == "function") != (result is not None) or (result and result != "Integer"):
        failures.append(f"vxlrcv.pas: {name}: {kind} with result {result}")
    pascal[name] = (kind == "function", pascal_params(params))
if not re.search(r"VxlRcvDll = 'VxlRcv.dll';", pas_code):
    failures.append("vxlrcv.pas: VxlRcvDll is not 'VxlRcv.dll'")
if set(pascal) != set(c_exports):
    failures.append(f"vxlrcv.pas declares {sorted(pascal)}, vxlrcv.h {sorted(c_exports)}")
for name in set(pascal) & set(c_exports):
    compare("vxlrcv.pas", name, pascal[name], c_exports[name])
ptypes = {}
for m in re.finditer(r"^\s*TVxl(\w+)Proc = (function|procedure)(?:\((.*?)\))?(?:: (\w+))?; stdcall;", pas_code, re.M):
    ptypes[m.group(1)] = (m.group(2) == "function", pascal_params(m.group(3)))
if set(ptypes) != set(c_types):
    failures.append(f"vxlrcv.pas has procedural types {sorted(ptypes)}, vxlrcv.h {sorted(c_types)}")
for name in set(ptypes) & set(c_types):
    compare("vxlrcv.pas", f"TVxl{name}Proc", ptypes[name], c_types[name])
for name, value in constants.items():
    m = re.search(rf"^\s*{name} = ([^;]+);", pas_code, re.M)
    got = m.group(1).strip() if m else None
    if got is not None and value.startswith('"'):
        got = '"' + got.strip("'") + '"' if got.startswith("'") else got
    if got != value:
        failures.append(f"vxlrcv.pas: constant {name} is {got or 'missing'}, vxlrcv.h has {value}")
if not re.search(r"^unit VxlRcv;", pas_code, re.M):
    failures.append("vxlrcv.pas: not unit VxlRcv")

# --- the guide's Visual Basic example ---
vb_example_names = 0
if len(sys.argv) > 3:
    guide = read(sys.argv[3])
    m = re.search(r"^```vb\n(.*?)^```", guide, re.M | re.S)
    if not m:
        failures.append("the guide has no Visual Basic example")
    else:
        # Without string literals and comments.
        example = "\n".join(re.sub(r'"[^"]*"', '""', l).split("'")[0] for l in m.group(1).splitlines())
        defined = set(vb) | set(re.findall(r"^Public (?:Const|Function|Sub) (\w+)", bas_code, re.M))
        for name in sorted(set(re.findall(r"\b(Vxl\w+|VXL_\w+)\b", example))):
            vb_example_names += 1
            if name not in defined:
                failures.append(f"the guide's Visual Basic example uses {name}, which vxlrcv.bas does not define")
        for name, (_, args) in vb.items():
            for call in re.finditer(rf"\b{name}\b(\(([^()]*)\)| ([^'\n]*))?", example):
                given = call.group(2) if call.group(2) is not None else call.group(3)
                count = len([a for a in (given or "").split(",") if a.strip()])
                vb_example_names += 1
                if count != len(args):
                    failures.append(f"the guide's Visual Basic example calls {name} with {count} arguments, "
                                    f"not {len(args)}")

if failures:
    print("FAILED:\n  " + "\n  ".join(failures))
    sys.exit(1)
print(f"ok: vxlrcv.pas and vxlrcv.bas declare the {len(c_exports)} exports of the export table as vxlrcv.h does "
      f"(arguments, by value/by reference, results), {len(ptypes)} procedural types, {len(constants)} constants"
      + (f"; the guide's Visual Basic example uses {vb_example_names} of its names rightly" if len(sys.argv) > 3 else ""))
