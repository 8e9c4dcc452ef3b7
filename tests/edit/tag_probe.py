"""Reads audio tags and Ogg pages with independent tools for the tag writer's tests; prints JSON.

Usage: tag_probe.py id3|id3v1|ape|mp4|riff-info|write-id3v24|write-ape|write-asf|ogg-pages <file> [args]
       tag_probe.py write-asf-comment <file> <characters>
       tag_probe.py kinds <file> mp3|aac|wma|m4a|ogg|opus|flac|ape
       tag_probe.py write-tagged <file.mp3|.m4a|.ogg> <picture>
       tag_probe.py write-artist <file.mp3|.m4a|.ogg> <text>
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


def read_riff_info(path):
    """The INFO list's texts by chunk id, walked with mutagen's RIFF reader and read as UTF-8
    (bytes that are not UTF-8 come out as U+FFFD)."""
    from mutagen._riff import RiffFile
    out = {}
    with open(path, "rb") as f:
        for chunk in RiffFile(f).root.subchunks():
            if chunk.id == "LIST" and chunk.name == "INFO":
                for entry in chunk.subchunks():
                    out[entry.id] = entry.read().split(b"\0", 1)[0].decode("utf-8", "replace")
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


def write_artist(path, text):
    """Another program changes the artist alone of an MP3, M4A or Ogg Vorbis file."""
    family = path.rsplit(".", 1)[-1].lower()
    if family == "mp3":
        tag = ID3(path)
        tag.setall("TPE1", [TPE1(encoding=3, text=text)])
        tag.save(path, v2_version=tag.version[1])
    elif family == "m4a":
        audio = MP4(path)
        audio.tags["\xa9ART"] = [text]
        audio.save()
    else:
        from mutagen.oggvorbis import OggVorbis
        audio = OggVorbis(path)
        audio.tags["artist"] = text
        audio.save()
    return {}


def write_tagged(path, picture):
    """Another program's full set of tags with a cover, lyrics among them, in an MP3, M4A or Ogg
    Vorbis file (by its name's extension)."""
    family = path.rsplit(".", 1)[-1].lower()
    with open(picture, "rb") as f:
        cover = f.read()
    if family == "mp3":
        from mutagen.id3 import TCOM, USLT
        tag = ID3()
        tag.add(TIT2(encoding=3, text="Their title"))
        tag.add(TPE1(encoding=3, text="Their artist"))
        tag.add(TALB(encoding=3, text="Their album"))
        tag.add(TCON(encoding=3, text="Jazz"))
        tag.add(TDRC(encoding=3, text="2019"))
        tag.add(TRCK(encoding=3, text="4/9"))
        tag.add(COMM(encoding=3, lang="eng", desc="", text="Their comment"))
        tag.add(TCOM(encoding=3, text="Their composer"))
        tag.add(USLT(encoding=3, lang="eng", desc="", text="Their lyrics"))
        tag.add(APIC(encoding=3, mime="image/png", type=3, desc="", data=cover))
        tag.save(path, v2_version=3)
    elif family == "m4a":
        audio = MP4(path)
        audio.add_tags() if audio.tags is None else None
        audio.tags.update({"\xa9nam": ["Their title"], "\xa9ART": ["Their artist"], "\xa9alb": ["Their album"],
                           "\xa9gen": ["Jazz"], "\xa9day": ["2019"], "trkn": [(4, 9)],
                           "\xa9cmt": ["Their comment"], "\xa9wrt": ["Their composer"],
                           "\xa9lyr": ["Their lyrics"], "covr": [MP4Cover(cover, MP4Cover.FORMAT_PNG)]})
        audio.save()
    else:
        import base64
        from mutagen.flac import Picture
        from mutagen.oggvorbis import OggVorbis
        audio = OggVorbis(path)
        picture_block = Picture()
        picture_block.type, picture_block.mime, picture_block.data = 3, "image/png", cover
        audio.tags.update({"title": "Their title", "artist": "Their artist", "album": "Their album",
                           "genre": "Jazz", "date": "2019", "tracknumber": "4/9", "comment": "Their comment",
                           "composer": "Their composer", "lyrics": "Their lyrics",
                           "metadata_block_picture": base64.b64encode(picture_block.write()).decode("ascii")})
        audio.save()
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
        pages.append([serial, sequence, ogg_crc(page) == crc, data[at + 5], length, segments])
        at = data.find(b"OggS", at + length)
    return {"pages": pages}


def write_asf(path, picture):
    from mutagen.asf import ASF, ASFDWordAttribute
    tag = ASF(path)
    tag["WM/Track"] = ASFDWordAttribute(0)
    tag["WM/GenreID"] = ASFDWordAttribute(17)
    tag["WM/AlbumTitle"] = "Old album"
    tag["WM/EncodingSettings"] = "kept by nobody"
    tag.save()
    return {}


def write_asf_comment(path, characters):
    """A comment of that many characters, stored where mutagen puts one of its length."""
    from mutagen.asf import ASF
    words = "Kommentar \u00fcber %d Zeichen, "
    text = ""
    while len(text) < int(characters):
        text += words % len(text)
    tag = ASF(path)
    tag["Description"] = text[:int(characters)]
    tag.save()
    return {}


def picture_value_data(value):
    """The picture bytes of a WM/Picture value."""
    length = struct.unpack_from("<I", value, 1)[0]
    at = 5
    for _ in range(2):  # MIME type and description, UTF-16 ended by a zero unit
        while value[at:at + 2] != b"\0\0":
            at += 2
        at += 2
    return value[at:at + length]


# The tag values by AudioTagKind number, as mutagen reads them for one family.
KIND_KEYS = {
    "id3": {"TIT2": 0, "TPE1": 1, "TALB": 2, "TCON": 3, "TDRC": 4, "TRCK": 5, "COMM": 6, "TCOP": 7, "USLT": 8,
            "APIC": 9, "TPE2": 10, "TCOM": 11, "TPOS": 13},
    "asf": {"Title": 0, "Author": 1, "WM/AlbumTitle": 2, "WM/Genre": 3, "WM/Year": 4, "WM/TrackNumber": 5,
            "Description": 6, "Copyright": 7, "WM/Lyrics": 8, "WM/Picture": 9},
    "mp4": {"\xa9nam": 0, "\xa9ART": 1, "\xa9alb": 2, "\xa9gen": 3, "\xa9day": 4, "trkn": 5, "\xa9cmt": 6,
            "\xa9cpy": 7, "cprt": 7, "\xa9lyr": 8, "covr": 9, "aART": 10, "\xa9wrt": 11, "\xa9grp": 12, "disk": 13},
    "vorbis": {"title": 0, "artist": 1, "album": 2, "genre": 3, "date": 4, "tracknumber": 5, "comment": 6,
               "copyright": 7, "lyrics": 8},
    "ape": {"title": 0, "artist": 1, "album": 2, "genre": 3, "year": 4, "track": 5, "comment": 6, "copyright": 7,
            "lyrics": 8, "cover art (front)": 9},
}


def read_kinds(path, family):
    out = {}
    if family in ("mp3", "aac"):
        tag = ID3(path)
        out["id3version"] = list(tag.version)
        for key, kind in KIND_KEYS["id3"].items():
            frames = tag.getall(key)
            if frames:
                frame = frames[0]
                out[str(kind)] = sha1(frame.data) if key == "APIC" else str(frame.text if key == "USLT" else frame.text[0])
    elif family == "wma":
        from mutagen.asf import ASF
        tag = ASF(path).tags
        for key, kind in KIND_KEYS["asf"].items():
            if key in tag:
                value = tag[key][0]
                out[str(kind)] = sha1(picture_value_data(value.value)) if key == "WM/Picture" else str(value)
    elif family == "m4a":
        for key, value in read_mp4(path).items():
            name = key[:-5] if key.endswith(".sha1") else key
            if name in KIND_KEYS["mp4"] and not key.endswith(".format"):
                out[str(KIND_KEYS["mp4"][name])] = value
    elif family in ("ogg", "opus", "flac"):
        if family in ("ogg", "opus"):
            from mutagen.oggopus import OggOpus
            from mutagen.oggvorbis import OggVorbis
            from mutagen.flac import Picture
            import base64
            audio = OggVorbis(path) if family == "ogg" else OggOpus(path)
            pictures = [Picture(base64.b64decode(v)) for v in audio.tags.get("metadata_block_picture", [])]
        else:
            from mutagen.flac import FLAC
            audio = FLAC(path)
            pictures = audio.pictures
        for key, kind in KIND_KEYS["vorbis"].items():
            if key in audio.tags:
                out[str(kind)] = audio.tags[key][0]
        if pictures:
            out["9"] = sha1(pictures[0].data)
    elif family == "ape":
        for key, value in APEv2(path).items():
            kind = KIND_KEYS["ape"].get(key.lower())
            if kind is not None:
                out[str(kind)] = sha1(value.value.split(b"\0", 1)[1]) if value.kind == BINARY else str(value)
    return out


def main():
    mode, path = sys.argv[1], sys.argv[2]
    readers = {"id3": read_id3, "id3v1": read_id3v1, "ape": read_ape, "mp4": read_mp4, "ogg-pages": ogg_pages,
               "riff-info": read_riff_info}
    if mode in readers:
        out = readers[mode](path)
    elif mode == "kinds":
        out = read_kinds(path, sys.argv[3])
    else:
        out = {"write-id3v24": write_id3v24, "write-ape": write_ape, "write-asf": write_asf,
               "write-asf-comment": write_asf_comment, "write-tagged": write_tagged,
               "write-artist": write_artist}[mode](
            path, sys.argv[3] if len(sys.argv) > 3 else None)
    print(json.dumps(out))


main()
