"""Reads audio tags and Ogg pages with independent tools for the tag writer's tests; prints JSON.

Usage: tag_probe.py id3|id3v1|ape|mp4|write-id3v24|write-ape|ogg-pages <file> [args]
"""
import hashlib
import json
import struct
import sys

from mutagen.apev2 import APEv2, APEValue, BINARY
from mutagen.mp4 import MP4, MP4Cover
from mutagen.id3 import APIC, COMM, ID3, TALB, TCON, TDRC, TIT2, TPE1, TRCK, ParseID3v1


def sha1(data):
    return hashlib.sha1(data).hexdigest()


def read_id3(path):
    tag = ID3(path)
    out = {"version": "2.%d" % tag.version[1]}
    for frame_id in ("TIT2", "TPE1", "TALB", "TRCK", "TDRC", "TCON", "TCOP", "TPE2", "TCOM", "TPOS"):
        if frame_id in tag:
            out[frame_id] = str(tag[frame_id].text[0])
    for comm in tag.getall("COMM"):
        out["COMM"] = comm.text[0]
        out["COMM.lang"] = comm.lang
    for apic in tag.getall("APIC"):
        out["APIC.mime"] = apic.mime
        out["APIC.type"] = int(apic.type)
        out["APIC.sha1"] = sha1(apic.data)
    return out


def read_id3v1(path):
    with open(path, "rb") as f:
        f.seek(-128, 2)
        frames = ParseID3v1(f.read(128)) or {}
    return {key: str(frame.text[0]) for key, frame in frames.items() if hasattr(frame, "text")}


def read_ape(path):
    out = {}
    for key, value in APEv2(path).items():
        if value.kind == BINARY:
            out[key + ".sha1"] = sha1(value.value)
        else:
            out[key] = str(value)
    return out


def read_mp4(path):
    out = {}
    for key, values in (MP4(path).tags or {}).items():
        value = values[0]
        if isinstance(value, MP4Cover):
            out[key + ".sha1"] = sha1(bytes(value))
            out[key + ".format"] = "png" if value.imageformat == MP4Cover.FORMAT_PNG else "jpeg"
        elif isinstance(value, tuple):
            out[key] = "%d/%d" % value
        else:
            out[key] = str(value)
    return out


def write_id3v24(path, picture):
    tag = ID3()
    tag.add(TIT2(encoding=3, text="Four Title"))
    tag.add(TPE1(encoding=1, text="Four Artist"))
    tag.add(TALB(encoding=0, text="Caf\xe9"))
    tag.add(TCON(encoding=3, text="(17)"))
    tag.add(TDRC(encoding=3, text="2021-05-01"))
    tag.add(TRCK(encoding=3, text="7/9"))
    tag.add(COMM(encoding=3, lang="deu", desc="", text="Four comment"))
    with open(picture, "rb") as f:
        tag.add(APIC(encoding=3, mime="image/png", type=3, desc="cover", data=f.read()))
    tag.save(path, v2_version=4, padding=lambda info: 1024)
    return {}


def write_ape(path, picture):
    tag = APEv2()
    tag["Title"] = "Ape Title"
    tag["ARTIST"] = "Ape Artist"
    with open(picture, "rb") as f:
        tag["Cover Art (Back)"] = APEValue(b"back.png\x00" + f.read(), BINARY)
    tag.save(path)
    return {}


def ogg_crc(data):
    crc = 0
    for byte in data:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7 if crc & 0x80000000 else crc << 1) & 0xFFFFFFFF
    return crc


def ogg_pages(path):
    with open(path, "rb") as f:
        data = f.read()
    pages = []
    at = data.find(b"OggS")
    while at >= 0 and at + 27 <= len(data):
        serial, sequence, crc = struct.unpack_from("<III", data, at + 14)
        segments = data[at + 26]
        length = 27 + segments + sum(data[at + 27:at + 27 + segments])
        page = bytearray(data[at:at + length])
        page[22:26] = b"\0\0\0\0"
        pages.append([serial, sequence, ogg_crc(page) == crc])
        at = data.find(b"OggS", at + length)
    return {"pages": pages}


def main():
    mode, path = sys.argv[1], sys.argv[2]
    readers = {"id3": read_id3, "id3v1": read_id3v1, "ape": read_ape, "mp4": read_mp4, "ogg-pages": ogg_pages}
    if mode in readers:
        out = readers[mode](path)
    else:
        out = {"write-id3v24": write_id3v24, "write-ape": write_ape}[mode](path, sys.argv[3])
    print(json.dumps(out))


main()
