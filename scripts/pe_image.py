"""The one reader of Windows PE images for the project's checks
(scripts/check-binaries.py, scripts/check-imports.py, scripts/check-dll.py):
the header fields, sections, import and export tables they look at, read
from the file itself. And the export tables as the .def files write them
(receiver/dll/*.def), which the checks compare a DLL against."""
import re
import struct


def def_exports(path):
    """The LIBRARY name and (ordinal, name) of the EXPORTS of a .def file."""
    library = None
    entries = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = re.match(r"\s*LIBRARY\s+(\S+)", line)
            if m:
                library = m.group(1)
                continue
            m = re.match(r"\s*([A-Za-z_]\w*)\s+@(\d+)", line)
            if m:
                entries.append((int(m.group(2)), m.group(1)))
    return library, sorted(entries)


class Pe:
    """The few PE header fields the checks need."""

    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        data = self.data
        if data[:2] != b"MZ":
            raise ValueError("not an MZ/PE file")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        coff = pe + 4
        _, sections, _, _, _, optional_size, self.characteristics = struct.unpack_from("<HHIIIHH", data, coff)
        opt = coff + 20
        magic = struct.unpack_from("<H", data, opt)[0]
        if magic != 0x10B:
            raise ValueError("not a 32-bit image (optional header magic 0x%x)" % magic)
        self.image_base = struct.unpack_from("<I", data, opt + 28)[0]
        self.os_version = struct.unpack_from("<HH", data, opt + 40)
        self.subsystem_version = struct.unpack_from("<HH", data, opt + 48)
        count = struct.unpack_from("<I", data, opt + 92)[0]
        self.directories = [struct.unpack_from("<II", data, opt + 96 + 8 * i) for i in range(min(count, 16))]
        self.sections = []
        self.code = []  # (VA, VA past the end) of the code sections
        table = opt + optional_size
        for i in range(sections):
            name, vsize, rva, raw_size, raw = struct.unpack_from("<8sIIII", data, table + 40 * i)
            flags = struct.unpack_from("<I", data, table + 40 * i + 36)[0]
            self.sections.append((name.rstrip(b"\0").decode("latin-1"), rva, max(vsize, raw_size), raw, raw_size))
            if flags & 0x20000020:  # code, or executable
                self.code.append((self.image_base + rva, self.image_base + rva + (vsize or raw_size)))

    def directory(self, index):
        return self.directories[index] if index < len(self.directories) else (0, 0)

    def offset(self, rva):
        for _, start, size, raw, raw_size in self.sections:
            if start <= rva < start + size and rva - start < raw_size:
                return raw + rva - start
        raise ValueError("RVA 0x%x outside the file" % rva)

    def string(self, rva):
        at = self.offset(rva)
        return self.data[at:self.data.index(b"\0", at)].decode("latin-1")

    def u32(self, rva):
        return struct.unpack_from("<I", self.data, self.offset(rva))[0]

    def code_bytes(self):
        """The code sections: where they are and what they hold."""
        return [(start, end, self.data[self.offset(start - self.image_base):][:end - start])
                for start, end in self.code]

    def code_section(self, va):
        """(start, end) of the code section that holds va, or None."""
        return next(((start, end) for start, end in self.code if start <= va < end), None)

    def section_bytes(self, name):
        for n, _, _, raw, raw_size in self.sections:
            if n == name:
                return self.data[raw:raw + raw_size]
        return None

    def _import_descriptors(self):
        rva, size = self.directory(1)
        while rva and size:
            lookup, _, _, name, thunks = struct.unpack_from("<IIIII", self.data, self.offset(rva))
            if not (lookup or name or thunks):
                break
            yield self.string(name), lookup or thunks
            rva += 20

    def imported_dlls(self):
        return [dll for dll, _ in self._import_descriptors()]

    def imports(self):
        """(dll, function) of the import table; function is '#N' for an
        import by ordinal."""
        pairs = []
        for dll, table in self._import_descriptors():
            while True:
                entry = self.u32(table)
                if not entry:
                    break
                if entry & 0x80000000:
                    pairs.append((dll, "#%d" % (entry & 0xFFFF)))
                else:
                    pairs.append((dll, self.string(entry + 2)))  # after the hint
                table += 4
        return pairs

    def tls_callbacks(self):
        """The TLS directory's callback addresses (VAs), or None without one."""
        rva, size = self.directory(9)
        if not rva and not size:
            return None
        callbacks = []
        try:
            table = struct.unpack_from("<IIIIII", self.data, self.offset(rva))[3]
            while table:
                va = self.u32(table - self.image_base)
                if not va:
                    break
                callbacks.append(va)
                table += 4
        except (ValueError, struct.error):
            pass
        return callbacks

    def export_table(self):
        """The export directory's DLL name and (ordinal, name) of its named
        entries, by ordinal; (None, []) without one."""
        rva, _ = self.directory(0)
        if not rva:
            return None, []
        fields = struct.unpack_from("<IIHHIIIIIII", self.data, self.offset(rva))
        dll, base, names, name_table, ordinal_table = fields[4], fields[5], fields[7], fields[9], fields[10]
        entries = []
        for i in range(names):
            name = self.string(self.u32(name_table + 4 * i))
            index = struct.unpack_from("<H", self.data, self.offset(ordinal_table + 2 * i))[0]
            entries.append((base + index, name))
        return self.string(dll), sorted(entries)

    def exports(self):
        """(VA, name) of the export table's named entries."""
        rva, size = self.directory(0)
        if not rva:
            return []
        fields = struct.unpack_from("<IIHHIIIIIII", self.data, self.offset(rva))
        base, functions, names, function_table, name_table, ordinal_table = (
            fields[5], fields[6], fields[7], fields[8], fields[9], fields[10])
        result = []
        for i in range(names):
            name = self.string(self.u32(name_table + 4 * i))
            ordinal = struct.unpack_from("<H", self.data, self.offset(ordinal_table + 2 * i))[0]
            result.append((self.image_base + self.u32(function_table + 4 * ordinal), name))
        return result
