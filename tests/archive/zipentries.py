#!/usr/bin/env python3
"""Describes a zip archive as JSON, read independently of the archiver under test.

For every entry: its name, its name's bytes as stored (hex), whether it is a folder, the compression method, the DOS time, the
external attributes, a CRC check of its data, and the extra fields of both the central directory
and the local header, with the modification times of the NTFS (0x000a) and extended time (0x5455)
fields decoded.
"""
import json
import struct
import sys
import zipfile


def split_extra(data):
    fields = []
    pos = 0
    while pos + 4 <= len(data):
        field_id, size = struct.unpack_from("<HH", data, pos)
        fields.append((field_id, data[pos + 4:pos + 4 + size]))
        pos += 4 + size
    return fields


def describe_fields(data):
    described = []
    for field_id, body in split_extra(data):
        field = {"id": field_id, "size": len(body)}
        if field_id == 0x000A and len(body) >= 32:
            tag, size = struct.unpack_from("<HH", body, 4)
            if tag == 1 and size == 24:
                field["mtime"], field["atime"], field["ctime"] = struct.unpack_from("<QQQ", body, 8)
        if field_id == 0x5455 and len(body) >= 5:
            field["flags"] = body[0]
            field["mtime"] = struct.unpack_from("<i", body, 1)[0]
        described.append(field)
    return described


def local_extra(archive_file, info):
    archive_file.seek(info.header_offset)
    header = archive_file.read(30)
    name_length, extra_length = struct.unpack_from("<HH", header, 26)
    archive_file.seek(info.header_offset + 30 + name_length)
    return archive_file.read(extra_length)


def main(path):
    entries = []
    with zipfile.ZipFile(path) as archive, open(path, "rb") as raw:
        for info in archive.infolist():
            data_ok = True
            if not info.is_dir():
                try:
                    archive.read(info)
                except Exception:
                    data_ok = False
            entries.append({
                "name": info.filename,
                "raw_name": info.filename.encode("utf-8" if info.flag_bits & 0x800 else "cp437").hex(),
                "is_dir": info.is_dir(),
                "method": info.compress_type,
                "date_time": list(info.date_time),
                "external_attr": info.external_attr,
                "data_ok": data_ok,
                "content": archive.read(info).decode("latin-1") if data_ok and info.file_size <= 4096 else "",
                "central": describe_fields(info.extra),
                "local": describe_fields(local_extra(raw, info)),
            })
    json.dump(entries, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1])
