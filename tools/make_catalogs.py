#!/usr/bin/python3
"""Writes the demo catalog tables of data/catalogs/ from public tables that
Debian packages ship.

Sources (Debian 12):
  xplanet      /usr/share/xplanet/stars/BSC          the Bright Star Catalogue,
               5th revised edition: declination, right ascension (J2000),
               magnitude, Bayer and Flamsteed designation, HR, HD, SAO;
               /usr/share/xplanet/markers/brightStars proper names
  kstars-data  /usr/share/kstars/stars.dat           proper names of stars
               OpenNGC.kscat                         NGC and IC objects (SQLite)
               cnames.dat, cbounds.dat               constellation names, label
                                                     places and boundaries
               citydb.sqlite                         cities (SQLite)
               comets.dat, asteroids.dat             orbital elements (JSON)

Output folders (those of the demo's "noctivue.ini"):
  cat0/  the small tables: csn_alp, pln, oc, glob, neb, connames, conbound,
         conrect
  cat1/  stars, csn, hrbs, hd, sao, flamstd, bayer, ngc, ic, m, cnames,
         cn_cross, gal, ugc
  cat2/  places00.bin to places03.bin
  mp/    mp_data, mp_names, mp_alpha, limits, comets, cnames
  mpel/  elements/<element-epoch number>.bin

Every table is little-endian and packed, records in the order its reader
requires. Positions are J2000; the constellation boundaries are carried to
B1875.0 FK4 by tools/boundary_frame (the program's own precession), whose
path is the second argument.

A source record that cannot be converted (no position, a type that no table
holds, a designation that its table cannot store) is refused with a message
naming the source file and line, and counted; the rest is written.

Run with /usr/bin/python3:
    /usr/bin/python3 tools/make_catalogs.py <output folder> <boundary_frame tool>
A second run writes the same bytes.
"""

import json
import math
import os
import re
import sqlite3
import struct
import subprocess
import sys

XPLANET = "/usr/share/xplanet"
KSTARS = "/usr/share/kstars"
BSC = XPLANET + "/stars/BSC"
BRIGHT_STARS = XPLANET + "/markers/brightStars"
KSTARS_STARS = KSTARS + "/stars.dat"
OPENNGC = KSTARS + "/OpenNGC.kscat"
CNAMES = KSTARS + "/cnames.dat"
CBOUNDS = KSTARS + "/cbounds.dat"
CITYDB = KSTARS + "/citydb.sqlite"
COMETS = KSTARS + "/comets.dat"
ASTEROIDS = KSTARS + "/asteroids.dat"

TWO_PI = 2.0 * math.pi
DEG = math.pi / 180.0
ENCODING = "cp1252"  # the program's texts are of the Windows code page

# ConstellationId order of the abbreviations (the format's own numbering).
ABBREVIATIONS = [
    "And", "Ant", "Aps", "Aqr", "Aql", "Ara", "Ari", "Aur", "Boo", "Cae", "Cam", "Cnc",
    "CVn", "CMa", "CMi", "Cap", "Car", "Cas", "Cen", "Cep", "Cet", "Cha", "Cir", "Col",
    "Com", "CrA", "CrB", "Crv", "Crt", "Cru", "Cyg", "Del", "Dor", "Dra", "Equ", "Eri",
    "For", "Gem", "Gru", "Her", "Hor", "Hya", "Hyi", "Ind", "Lac", "Leo", "LMi", "Lep",
    "Lib", "Lup", "Lyn", "Lyr", "Men", "Mic", "Mon", "Mus", "Nor", "Oct", "Oph", "Ori",
    "Pav", "Peg", "Per", "Phe", "Pic", "Psc", "PsA", "Pup", "Pyx", "Ret", "Sge", "Sgr",
    "Sco", "Scl", "Sct", "Ser", "Sex", "Tau", "Tel", "Tri", "TrA", "Tuc", "UMa", "UMi",
    "Vel", "Vir", "Vol", "Vul",
]
SERPENS = 75
# The Greek letters as the Bright Star Catalogue abbreviates them, Alpha first.
GREEK = ["Alp", "Bet", "Gam", "Del", "Eps", "Zet", "Eta", "The", "Iot", "Kap", "Lam", "Mu",
         "Nu", "Xi", "Omi", "Pi", "Rho", "Sig", "Tau", "Ups", "Phi", "Chi", "Psi", "Ome"]

NONE24 = 0xFFFFFF


class Refusals:
    """Counts and reports the source records that are not converted."""

    def __init__(self):
        self.count = 0

    def refuse(self, source, line, reason):
        self.count += 1
        sys.stderr.write("make_catalogs: %s:%s: %s (not converted)\n" % (source, line, reason))


REFUSALS = Refusals()


def fail(message):
    sys.stderr.write("make_catalogs: " + message + "\n")
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


def binary_angle(radians):
    """Signed 32-bit fraction of a circle: round(radians / 2pi x 2147483647)."""
    value = int(math.floor(radians / TWO_PI * 2147483647.0 + 0.5))
    check(-2147483648 <= value <= 2147483647, "angle out of range: %r" % radians)
    return value


def text_field(text, size):
    """A text in a fixed field, zero-padded; the text must fit with its NUL."""
    data = text.encode(ENCODING)
    check(len(data) < size, "text %r does not fit %d bytes" % (text, size))
    return data + b"\0" * (size - len(data))


def encodable(text):
    try:
        text.encode(ENCODING)
        return True
    except UnicodeEncodeError:
        return False


def put24(value):
    return struct.pack("<I", value)[:3]


def write_file(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write(data)


def source_lines(path):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read().split("\n")
    except OSError:
        fail("cannot read %s (Debian: apt-get install xplanet kstars-data)" % path)


def open_sqlite(path):
    if not os.path.exists(path):
        fail("cannot read %s (Debian: apt-get install kstars-data)" % path)
    return sqlite3.connect("file:%s?mode=ro" % path, uri=True)


def slot_table(slots, width):
    """A table of fixed slots from a dict slot index -> bytes; the rest zero."""
    if not slots:
        return b""
    out = bytearray(width * (max(slots) + 1))
    for index, data in slots.items():
        out[index * width:(index + 1) * width] = data
    return bytes(out)


# ---------------------------------------------------------------- stars

def parse_bsc():
    """The stars of the BSC file: dicts with HR, HD, SAO, J2000 place (radians),
    magnitude and the parts of the Bayer/Flamsteed name."""
    pattern = re.compile(r'^\s*(-?\d+\.\d+)\s+(\d+\.\d+)\s+(-?\d+\.\d+)\s+"(.{10})"\s+(\d+)\s+(\d+)\s+(\d+)\s*$')
    stars = []
    for number, line in enumerate(source_lines(BSC), 1):
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        m = pattern.match(line)
        if not m:
            REFUSALS.refuse(BSC, number, "no position, magnitude and numbers")
            continue
        dec, ra, mag = float(m.group(1)), float(m.group(2)), float(m.group(3))
        name, hr, hd, sao = m.group(4), int(m.group(5)), int(m.group(6)), int(m.group(7))
        if not (0.0 <= ra < 24.0 and -90.0 <= dec <= 90.0):
            REFUSALS.refuse(BSC, number, "position outside the sky")
            continue
        if not (1 <= hr < 1 << 14) or hd >= 1 << 19 or sao >= 258998 or not (-1.6 <= mag <= 18.86):
            REFUSALS.refuse(BSC, number, "a number or the magnitude outside its field")
            continue
        star = {"line": number, "hr": hr, "hd": hd, "sao": sao, "ra": ra * 15.0 * DEG,
                "dec": dec * DEG, "mag": mag, "flamsteed": 0, "greek": 0, "superscript": 0,
                "constellation": -1}
        flamsteed, greek, sup, con = name[0:3].strip(), name[3:6].strip(), name[6].strip(), name[7:10].strip()
        if con:
            if con not in ABBREVIATIONS:
                REFUSALS.refuse(BSC, number, "unknown constellation %r" % con)
                continue
            star["constellation"] = ABBREVIATIONS.index(con)
            if flamsteed:
                star["flamsteed"] = int(flamsteed)
            if greek:
                if greek not in GREEK:
                    REFUSALS.refuse(BSC, number, "unknown Greek letter %r" % greek)
                    continue
                star["greek"] = GREEK.index(greek) + 1
                star["superscript"] = int(sup) if sup else 0
        stars.append(star)
    stars.sort(key=lambda s: s["hr"])
    for i in range(1, len(stars)):
        check(stars[i]["hr"] != stars[i - 1]["hr"], "HR %d twice in %s" % (stars[i]["hr"], BSC))
    return stars


def angular_distance(ra1, dec1, ra2, dec2):
    c = math.sin(dec1) * math.sin(dec2) + math.cos(dec1) * math.cos(dec2) * math.cos(ra1 - ra2)
    return math.acos(max(-1.0, min(1.0, c)))


def nearest_star(stars, ra, dec, limit):
    """The star nearest to the place within `limit` radians, or None."""
    best, best_distance = None, limit
    for star in stars:
        if abs(star["dec"] - dec) > limit:
            continue
        d = angular_distance(star["ra"], star["dec"], ra, dec)
        if d <= best_distance:
            best, best_distance = star, d
    return best


def star_names(stars):
    """Proper names by star (index into stars): those of the star file of
    kstars-data first, then the proper names of xplanet's marker file."""
    names = {}
    index = {id(s): i for i, s in enumerate(stars)}
    limit = 60.0 / 206264.806  # one arc minute
    pattern = re.compile(r"^(\d\d)(\d\d)(\d\d\.\d\d) ([-+])(\d\d)(\d\d)(\d\d\.\d).*?, ([^,]*), (.+)$")
    for number, line in enumerate(source_lines(KSTARS_STARS), 1):
        if line.startswith("#") or not line.strip():
            continue
        m = pattern.match(line)
        if not m:
            continue  # a star without a proper name
        name = m.group(9).strip()
        ra = (int(m.group(1)) + int(m.group(2)) / 60.0 + float(m.group(3)) / 3600.0) * 15.0 * DEG
        dec = (int(m.group(5)) + int(m.group(6)) / 60.0 + float(m.group(7)) / 3600.0) * DEG
        if m.group(4) == "-":
            dec = -dec
        add_star_name(names, index, stars, name, ra, dec, limit, KSTARS_STARS, number)
    pattern = re.compile(r'^\s*(-?\d+\.\d+)\s+(\d+\.\d+)\s+"([^"]+)"')
    for number, line in enumerate(source_lines(BRIGHT_STARS), 1):
        m = pattern.match(line)
        if not m:
            continue
        name = m.group(3).strip()
        # Greek-letter designations are no proper names.
        if not name or not re.match(r"^[A-Z][A-Za-z' -]+$", name):
            continue
        add_star_name(names, index, stars, name, float(m.group(2)) * 15.0 * DEG, float(m.group(1)) * DEG,
                      limit, BRIGHT_STARS, number)
    return names


def add_star_name(names, index, stars, name, ra, dec, limit, source, number):
    if len(name.encode(ENCODING, "replace")) > 31 or not encodable(name):
        REFUSALS.refuse(source, number, "name %r does not fit the name tables" % name)
        return
    star = nearest_star(stars, ra, dec, limit)
    if star is None:
        REFUSALS.refuse(source, number, "no catalogue star within 1' of %r" % name)
        return
    i = index[id(star)]
    if i in names or name in names.values():
        return  # a name is kept once, and a star keeps its first name
    names[i] = name


def write_stars(out):
    stars = parse_bsc()
    names = star_names(stars)
    # Name records in name order: csn record k + 1 and csn_alp entry k.
    named = sorted(names.items(), key=lambda item: (item[1].upper(), item[1]))
    csn_number = {}
    csn = bytearray()
    alp = bytearray()
    for k, (i, name) in enumerate(named):
        csn_number[i] = k + 1
        csn += text_field(name, 453)
        alp += struct.pack("<I", i + 1) + text_field(name, 32)
    check(len(named) < 1024, "more common names than the 11-bit record number holds")

    no_dm = 180 << 15  # zone code 180: no Durchmusterung designation
    records = bytearray()
    hr, hd, sao, flamsteed, bayer = {}, {}, {}, {}, {}

    def add_two(table, slot, star, what):
        pair = table.setdefault(slot, [0, 0])
        if pair[0] == 0:
            pair[0] = star
        elif pair[1] == 0:
            pair[1] = star
        else:
            sys.stderr.write("make_catalogs: %s: a third star for one %s slot; HR %d not indexed there\n"
                             % (BSC, what, stars[star - 1]["hr"]))

    for i, s in enumerate(stars):
        n = i + 1
        packed = 0
        if s["constellation"] >= 0:
            packed = (s["flamsteed"] & 0xFF) | s["constellation"] << 8 | s["greek"] << 15 | s["superscript"] << 20
        motion = 750000  # 21-bit code of no proper motion
        mag = int(math.floor((s["mag"] + 1.6) * 100.0 + 0.5))
        record = struct.pack("<iiIIHIHhhIIIIIIIHII", binary_angle(s["ra"]), binary_angle(s["dec"]),
                             motion | csn_number.get(i, 0) << 21, motion, 0, s["hr"] << 18, 0, 0, 32767, 0,
                             0, s["hd"], s["sao"], no_dm, no_dm, no_dm, 0, mag, 0)
        record += struct.pack("<HBHHHBc", packed & 0xFFFF, packed >> 16, 0, 0, 0, 0, b" ")
        check(len(record) == 77, "star record size")
        records += record
        hr[s["hr"] - 1] = put24(n)
        if s["hd"]:
            add_two(hd, s["hd"] - 1, n, "HD")
        if s["sao"]:
            sao[s["sao"] - 1] = put24(n)
        if s["flamsteed"] and s["constellation"] >= 0:
            if s["flamsteed"] <= 139:
                add_two(flamsteed, s["constellation"] * 139 + s["flamsteed"] - 1, n, "Flamsteed")
        if s["greek"]:
            if s["superscript"] <= 8:
                add_two(bayer, ((s["constellation"] * 24) + s["greek"] - 1) * 9 + s["superscript"], n, "Bayer")
    two = lambda table: {k: put24(v[0]) + put24(v[1]) for k, v in table.items()}
    folder = os.path.join(out, "cat1")
    write_file(folder, "stars.bin", bytes(records))
    write_file(folder, "hrbs.bin", slot_table(hr, 3))
    write_file(folder, "hd.bin", slot_table(two(hd), 6))
    write_file(folder, "sao.bin", slot_table(sao, 3))
    write_file(folder, "flamstd.bin", slot_table(two(flamsteed), 6))
    write_file(folder, "bayer.bin", slot_table(two(bayer), 6))
    write_file(folder, "csn.bin", bytes(csn))
    write_file(os.path.join(out, "cat0"), "csn_alp.bin", bytes(alp))
    return "%d stars, %d star names" % (len(stars), len(named))


# ---------------------------------------------------------------- deep sky

# Cross-index classes and the source types that go to each table.
CLASS_OPEN, CLASS_GLOBULAR, CLASS_NEBULA, CLASS_PLANETARY, CLASS_GALAXY = 0, 1, 2, 3, 4
SOURCE_TYPES = {3: CLASS_OPEN, 4: CLASS_GLOBULAR, 5: CLASS_NEBULA, 7: CLASS_NEBULA, 6: CLASS_PLANETARY,
                8: CLASS_GALAXY}
TYPE_NAMES = {0: "star", 17: "multiple star", 13: "asterism", 14: "galaxy cluster", 255: "unknown type"}
NGC_LETTERS, IC_LETTERS = 6, 2  # slots 1..6 and 1..2 after the unlettered slot 0
OC_CATALOG_NGC, OC_CATALOG_IC, OC_CATALOG_M = 0, 1, 54


def parse_designation(text):
    """'NGC0224', 'IC 1', 'M 31', 'NGC 61A' -> (catalog, number, suffix) or None."""
    m = re.match(r"^(NGC|IC|M|UGC|PGC)\s*0*(\d+)\s*([A-Za-z0-9 ]*)$", text.strip())
    if not m:
        return None
    return m.group(1), int(m.group(2)), m.group(3).strip()


def letter_index(suffix, largest):
    """The letter index of a designation's suffix: 0 none, 1 'A' ...; None
    when the suffix is not a single letter within `largest`."""
    if suffix == "":
        return 0
    if len(suffix) == 1 and "A" <= suffix.upper() <= "Z":
        k = ord(suffix.upper()) - 64
        return k if k <= largest else None
    return None


def read_deep_sky():
    db = open_sqlite(OPENNGC)
    rows = db.execute("select rowid, type, ra, dec, magnitude, name, long_name, catalog_identifier, "
                      "major_axis, minor_axis from cat order by rowid").fetchall()
    objects = []
    for rowid, kind, ra, dec, mag, name, long_name, ident, major, minor in rows:
        where = "row %d (%s)" % (rowid, name)
        if ra is None or dec is None:
            REFUSALS.refuse(OPENNGC, where, "no position")
            continue
        if kind not in SOURCE_TYPES:
            REFUSALS.refuse(OPENNGC, where, "no table for a %s" % TYPE_NAMES.get(kind, "type %d" % kind))
            continue
        obj = {"where": where, "class": SOURCE_TYPES[kind], "kind": kind, "ra": ra * DEG, "dec": dec * DEG,
               "mag": mag, "major": major, "minor": minor, "ngc": [], "ic": [], "messier": 0, "ugc": None,
               "pgc": 0, "names": []}
        primary = parse_designation(ident or "")
        if primary is None:
            REFUSALS.refuse(OPENNGC, where, "identifier %r cannot be read" % ident)
            continue
        ids = [primary] + [parse_designation(name)] if name else [primary]
        common = []
        for item in (long_name or "").split(","):
            item = item.strip()
            if not item:
                continue
            d = parse_designation(item)
            if d:
                ids.append(d)
            else:
                common.append(item)
        bad = None
        for k, d in enumerate(ids):
            if d is None:
                continue
            catalog, number, suffix = d
            if catalog in ("NGC", "IC"):
                index = letter_index(suffix, NGC_LETTERS if catalog == "NGC" else IC_LETTERS)
                if index is None:
                    if k == 0:
                        bad = "%s %d%s" % (catalog, number, suffix)
                    continue
                lst = obj["ngc"] if catalog == "NGC" else obj["ic"]
                if (number, index) not in lst:
                    lst.append((number, index))
            elif catalog == "M" and 1 <= number <= 110:
                obj["messier"] = number
            elif catalog == "UGC":
                index = letter_index(suffix, 15)
                if index is not None and obj["ugc"] is None:
                    obj["ugc"] = (number, index)
            elif catalog == "PGC" and not suffix:
                obj["pgc"] = obj["pgc"] or number
        if bad:
            REFUSALS.refuse(OPENNGC, where, "designation %s has no slot in its cross table" % bad)
            continue
        if not obj["ngc"] and not obj["ic"] and not obj["messier"]:
            REFUSALS.refuse(OPENNGC, where, "no NGC, IC or Messier designation that a table can hold")
            continue
        obj["names"] = [c for c in common if encodable(c) and len(c.encode(ENCODING)) <= 31]
        objects.append(obj)
    return objects


def tenths_byte(value, unknown=255):
    """A magnitude or size in tenths in one byte; unknown outside 0..25.4."""
    if value is None:
        return unknown
    v = int(math.floor(value * 10.0 + 0.5))
    return v if 0 <= v <= 254 else unknown


def tenths_u16(value, unknown=0):
    if value is None:
        return unknown
    v = int(math.floor(value * 10.0 + 0.5))
    return v if 0 <= v <= 65534 else unknown


def first_number(lst):
    return lst[0][0] if lst else 0


def write_deep_sky(out):
    objects = read_deep_sky()
    # Record order: NGC, then IC, then Messier only; the open cluster that has
    # neither NGC nor IC number (the Pleiades) takes index 0 of "oc", whose
    # index 0 could not be told from an empty slot of class 0 otherwise.
    def order(o):
        if o["ngc"]:
            return (1, o["ngc"][0])
        if o["ic"]:
            return (2, o["ic"][0])
        return (0, (o["messier"], 0))
    objects.sort(key=order)
    tables = {c: [o for o in objects if o["class"] == c] for c in SOURCE_TYPES.values()}
    for c, lst in tables.items():
        first = 0 if c in (CLASS_OPEN, CLASS_NEBULA, CLASS_PLANETARY) else 1
        for k, o in enumerate(lst):
            o["number"] = k + first
    # An open cluster at index 0 must not be reached through NGC or IC.
    oc = tables[CLASS_OPEN]
    if oc and (oc[0]["ngc"] or oc[0]["ic"]):
        oc.insert(0, None)  # then index 0 stays a blank record
        for k, o in enumerate(oc):
            if o:
                o["number"] = k

    # Common names: those of the Messier objects first, then by brightness,
    # 127 at most, each name once; written in name order.
    chosen, seen = [], set()
    candidates = sorted((o for o in objects if o["names"]),
                        key=lambda o: (0 if o["messier"] else 1, o["messier"] or 0,
                                       o["mag"] if o["mag"] is not None else 99.0, order(o)))
    for o in candidates:
        for name in o["names"]:
            if name.upper() not in seen:
                seen.add(name.upper())
                chosen.append((name, o))
                break
        if len(chosen) == 127:
            break
    chosen.sort(key=lambda item: (item[0].upper(), item[0]))
    cnames, cn_cross = bytearray(), bytearray()
    for k, (name, o) in enumerate(chosen):
        o["common"] = k
        cnames += text_field(name, 32)
        cn_cross += struct.pack("<BI", o["class"], o["number"])
    cnames += b"\0" * (127 * 32 - len(cnames))

    # Cross tables: NGC and IC slots by letter index, Messier numbers.
    ngc, ic, messier = {}, {}, {}
    for o in objects:
        for number, index in o["ngc"]:
            ngc.setdefault(number, {}).setdefault(index, o)
        for number, index in o["ic"]:
            ic.setdefault(number, {}).setdefault(index, o)
        if o["messier"]:
            messier.setdefault(o["messier"], o)
    def slot_records(table, slot_count, pack):
        """One record per number from 1: the classes of its slots, 3 bits
        each, and their object numbers, packed by `pack`."""
        out = bytearray()
        for number in range(1, max(table) + 1):
            slots = table.get(number, {})
            classes, numbers = 0, [0] * slot_count
            for index, o in slots.items():
                classes |= o["class"] << (3 * index)
                numbers[index] = o["number"]
            out += pack(max(slots) if slots else 0, classes, numbers)
        return out
    # NGC records count their lettered parts; IC records do not.
    ngc_bytes = slot_records(ngc, 7, lambda parts, classes, numbers: struct.pack("<BI7I", parts, classes, *numbers))
    ic_bytes = slot_records(ic, 3, lambda parts, classes, numbers: struct.pack("<H3I", classes, *numbers))
    m_bytes = bytearray()
    for number in range(1, 111):
        o = messier.get(number)
        m_bytes += struct.pack("<BH", o["class"], o["number"]) if o else struct.pack("<BH", 255, 0)

    cat0, cat1 = os.path.join(out, "cat0"), os.path.join(out, "cat1")
    write_file(cat1, "ngc.bin", bytes(ngc_bytes))
    write_file(cat1, "ic.bin", bytes(ic_bytes))
    write_file(cat1, "m.bin", bytes(m_bytes))
    write_file(cat1, "cnames.bin", bytes(cnames))
    write_file(cat1, "cn_cross.bin", bytes(cn_cross))
    write_file(cat1, "gal.bin", galaxy_table(tables[CLASS_GALAXY]))
    write_file(cat1, "ugc.bin", ugc_table(tables[CLASS_GALAXY]))
    write_file(cat0, "oc.bin", b"".join(open_cluster_record(o) for o in oc))
    write_file(cat0, "glob.bin", b"".join(globular_record(o) for o in tables[CLASS_GLOBULAR]))
    write_file(cat0, "neb.bin", b"".join(nebula_record(o) for o in tables[CLASS_NEBULA]))
    write_file(cat0, "pln.bin", b"".join(planetary_record(o) for o in tables[CLASS_PLANETARY]))
    return "%d galaxies, %d open and %d globular clusters, %d bright and %d planetary nebulae, %d common names" % (
        len(tables[CLASS_GALAXY]), len([o for o in oc if o]), len(tables[CLASS_GLOBULAR]),
        len(tables[CLASS_NEBULA]), len(tables[CLASS_PLANETARY]), len(chosen))


def galaxy_table(galaxies):
    out = bytearray()
    for o in galaxies:
        ngc = o["ngc"][0] if o["ngc"] else (0, 0)
        ic = o["ic"][0] if o["ic"] else (0, 0)
        ugc = o["ugc"] or (0, 0)
        pgc = o["pgc"] if o["pgc"] < 1 << 32 else 0
        if ngc[0] >= 1 << 13 or ic[0] >= 1 << 13 or ugc[0] >= 1 << 16:
            fail("%s: a number outside its galaxy field" % o["where"])
        axis = lambda v: int(math.floor(v * 62.0 + 0.5)) if v is not None and v * 62.0 < 65534.5 else 65535
        record = struct.pack("<IIHBHHHBHbBiiHHBBBiHHBBHHH", pgc, 0, 0, 0, ngc[0] | ngc[1] << 13,
                             ic[0] | ic[1] << 13, 0, o["messier"], ugc[0], ugc[1], o.get("common", 255),
                             binary_angle(o["ra"]), binary_angle(o["dec"]), 0, 0, 0, tenths_byte(o["mag"]), 255,
                             -1, 65535, 65535, 255, 255, 0, axis(o["major"]), axis(o["minor"]))
        check(len(record) == 53, "galaxy record size")
        out += record
    return bytes(out)


def ugc_table(galaxies):
    """Nine 3-byte entries per UGC number: galaxy in bits 0-19, letter index in
    bits 20-23, 0xFFFFFF unused."""
    entries = {}
    for o in galaxies:
        if o["ugc"]:
            number, letter = o["ugc"]
            entries.setdefault(number, []).append(o["number"] | letter << 20)
    if not entries:
        return b""
    out = bytearray()
    for number in range(1, max(entries) + 1):
        values = entries.get(number, [])[:9]
        out += b"".join(put24(v) for v in values) + put24(NONE24) * (9 - len(values))
    return bytes(out)


def open_cluster_record(o):
    if o is None:
        return struct.pack("<5B5HBffBBBbbBHHH", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0.0, 0.0, 0, 0, 255, -1,
                           -1, 255, 0, 0, 0)
    designations = [(OC_CATALOG_NGC, n) for n, _ in o["ngc"]] + [(OC_CATALOG_IC, n) for n, _ in o["ic"]]
    if o["messier"]:
        designations.append((OC_CATALOG_M, o["messier"]))
    designations = (designations + [(0, 0)] * 5)[:5]
    return struct.pack("<5B5HBffBBBbbBHHH", *[c for c, _ in designations], *[n for _, n in designations],
                       o.get("common", 255), o["ra"], o["dec"], 0, 0, tenths_byte(o["mag"]), -1, -1, 255, 0, 0,
                       tenths_u16(o["major"]))


def globular_record(o):
    mag = tenths_byte(o["mag"], 0)
    return struct.pack("<HHBBHHiiHHhB", first_number(o["ngc"]), first_number(o["ic"]), o["messier"],
                       o.get("common", 255), 0, 0, binary_angle(o["ra"]), binary_angle(o["dec"]),
                       tenths_u16(o["major"]), 0, 0, mag) + text_field("", 18)


def nebula_record(o):
    ngc = [n for n, _ in o["ngc"]][:2] + [0, 0]
    ic = [n for n, _ in o["ic"]][:2] + [0, 0]
    kind = 1 if o["kind"] == 7 else 0  # 1: supernova remnant
    return struct.pack("<iiBBBHHHHBBBHHBH", binary_angle(o["ra"]), binary_angle(o["dec"]), kind,
                       o.get("common", 255), o["messier"], ngc[0], ngc[1], ic[0], ic[1], 0, 0, 0, 0, 0,
                       tenths_byte(o["mag"]), tenths_u16(o["major"])) + text_field("", 15)


def planetary_record(o):
    size = tenths_u16(o["major"] * 60.0 if o["major"] is not None else None, 65535)
    common = o["common"] + 1 if "common" in o else 0
    record = struct.pack("<hhiiB", 0, 0, binary_angle(o["ra"]), binary_angle(o["dec"]), 0) + text_field("", 17)
    record += struct.pack("<IHHBBHHIHBHhHhBBBHHH", 0, first_number(o["ngc"]), first_number(o["ic"]),
                          o["messier"], common, 0, 0, 0, 0, 0, 0, 0, 0, 32767, tenths_byte(o["mag"]), 255, 255,
                          size, 65535, 0)
    record += b"\0\0"
    check(len(record) == 70, "planetary nebula record size")
    return record


# ---------------------------------------------------------------- constellations

def read_boundaries():
    """The boundary polygons of cbounds.dat: (name, [(ra, dec) radians J2000])."""
    polygons = []
    for number, line in enumerate(source_lines(CBOUNDS), 1):
        if not line.strip():
            continue
        if line.startswith(":"):
            polygons.append((line[1:].strip(), []))
            continue
        parts = line.split()
        check(polygons and len(parts) >= 2, "%s:%d: a vertex outside a boundary" % (CBOUNDS, number))
        # An area round a pole is closed through the pole in the source (down
        # a meridian and back); the area itself is the loop without it.
        if abs(float(parts[1])) < 89.9999:
            polygons[-1][1].append((float(parts[0]) * 15.0 * DEG % TWO_PI, float(parts[1]) * DEG))
    return polygons


def to_boundary_frame(tool, points):
    """The points (radians, J2000) in the B1875.0 FK4 frame, through the tool."""
    text = "".join("%.17g %.17g\n" % p for p in points)
    try:
        result = subprocess.run([tool], input=text.encode(), stdout=subprocess.PIPE, check=True)
    except (OSError, subprocess.CalledProcessError) as e:
        fail("the boundary precession %s failed: %s" % (tool, e))
    lines = result.stdout.decode().split()
    check(len(lines) == 2 * len(points), "the boundary precession gave a short answer")
    return [(float(lines[2 * i]), float(lines[2 * i + 1])) for i in range(len(points))]


SECOND_OF_TIME = TWO_PI / 86400.0
ARC_SECOND = math.pi / 648000.0
FULL_CIRCLE = 86400  # seconds of time
HALF_CIRCLE = 43200
POLE = 324000  # arc seconds
WIDEST_RUN = 39600  # 11h


def snap(points, name):
    """Boundary vertices on the grid the boundaries are drawn on in their
    frame: declinations on whole arc minutes (or seconds, for the few that
    are not within 2 arc seconds of a minute), and every run of points along
    one meridian on one RA: their mean, on the half minute of time within 3
    seconds of it (the poor precision of RA near the poles must not bend an
    edge or part it from its neighbour's), else on the second. Points inside a run
    along a parallel keep their own RA, to the second. The precession leaves
    a fraction of an arc second off the grid, which is checked."""
    count = len(points)
    decs = []
    for _, dec in points:
        seconds = dec / ARC_SECOND
        minute = 60 * round(seconds / 60)
        decs.append(minute if abs(seconds - minute) < 2.0 else round(seconds))
        check(abs(seconds - decs[-1]) < 1.0 or decs[-1] == minute,
              "%s: a vertex of %s is off the boundary grid" % (CBOUNDS, name))
    ras = [round(ra / SECOND_OF_TIME) % FULL_CIRCLE for ra, _ in points]
    vertical = [decs[i] != decs[(i + 1) % count] for i in range(count)]
    check(not all(vertical), "%s: boundary %s has no parallel" % (CBOUNDS, name))
    i = next(k for k in range(count) if not vertical[k - 1])  # a run's first point
    for _ in range(count):
        if vertical[i] and not vertical[i - 1]:
            run = [i]
            while vertical[run[-1]]:
                run.append((run[-1] + 1) % count)
            first = points[run[0]][0]
            offsets = [(points[k][0] - first + math.pi) % TWO_PI - math.pi for k in run]
            mean = first + sum(offsets) / len(offsets)
            on_sky = (max(offsets) - min(offsets)) * max(math.cos(points[k][1]) for k in run)
            check(on_sky < 2.0 * ARC_SECOND, "%s: a meridian of %s is bent" % (CBOUNDS, name))
            seconds = mean / SECOND_OF_TIME
            half_minute = 30 * round(seconds / 30)
            value = half_minute if abs(seconds - half_minute) < 3.0 else round(seconds)
            for k in run:
                ras[k] = value % FULL_CIRCLE
        i = (i + 1) % count
    return list(zip(ras, decs))


def eastward(ra1, ra2):
    """The RA step from ra1 to ra2 (seconds of time), in -12h..12h."""
    step = (ra2 - ra1) % FULL_CIRCLE
    return step - FULL_CIRCLE if step > HALF_CIRCLE else step


def boundary_edges(points, name):
    """The edges of a closed boundary of snapped points: runs of steps along
    one declination (with the RA they sweep, signed, east positive) or along
    one right ascension, as (ra, dec, ra span, dec end)."""
    edges = []
    for (ra1, dec1), (ra2, dec2) in zip(points, points[1:] + points[:1]):
        if (ra1, dec1) == (ra2, dec2):
            continue
        if dec1 == dec2:
            step = eastward(ra1, ra2)
            if edges and edges[-1][1] == edges[-1][3] == dec1 and edges[-1][2] != 0:
                last = edges.pop()
                edges.append((last[0], dec1, last[2] + step, dec1))
            else:
                edges.append((ra1, dec1, step, dec1))
        elif ra1 == ra2:
            if edges and edges[-1][2] == 0 and edges[-1][0] == ra1:
                last = edges.pop()
                edges.append((ra1, last[1], 0, dec2))
            else:
                edges.append((ra1, dec1, 0, dec2))
        else:
            fail("%s: boundary %s has an edge along neither a parallel nor a meridian" % (CBOUNDS, name))
    return edges


def contains(edges, north_pole_inside, ra, dec):
    """Whether the place (seconds of time, arc seconds) lies in the area: the
    edges of constant declination crossed going north from it, the north
    pole inside the area flipping the answer."""
    crossings = 0
    for ra0, dec0, span, _ in edges:
        if span == 0 or dec0 <= dec:
            continue
        lo = ra0 if span > 0 else ra0 + span
        if 0 < (ra - lo) % FULL_CIRCLE < abs(span):
            crossings += 1
    return (crossings % 2 == 1) != north_pole_inside


def slab_runs(edges, north, ras, dec):
    """The runs of RA (seconds of time) inside the area along one declination:
    cells between the vertices' right ascensions that lie inside, joined; a
    run at 24h joins one at 0h across 0h when both together stay below 12h
    (stored as the pair whose limits differ by more than 12h), and a run
    wider than 11h is cut into equal pieces (a rectangle of 12h or more would
    read as one that crosses 0h)."""
    runs, start = [], None
    for a, b in zip(ras, ras[1:]):
        if contains(edges, north, (a + b) / 2.0, dec):
            if start is None:
                start = a
        elif start is not None:
            runs.append((start, a))
            start = None
    if start is not None:
        runs.append((start, ras[-1]))
    wrapped = None
    if len(runs) >= 2 and runs[0][0] == 0 and runs[-1][1] == FULL_CIRCLE and \
            runs[0][1] + FULL_CIRCLE - runs[-1][0] < HALF_CIRCLE:
        wrapped = (runs[0][1], runs[-1][0])
        runs = runs[1:-1]
    out = {wrapped} if wrapped else set()
    for lo, hi in runs:
        pieces = -(-(hi - lo) // WIDEST_RUN)
        cuts = [lo + (hi - lo) * k // pieces for k in range(pieces + 1)]
        out.update(zip(cuts, cuts[1:]))
    return out


def rectangles(points, name):
    """The area inside a closed boundary as rectangles (RA 1, RA 2, Dec 1,
    Dec 2) in seconds of time and arc seconds: slabs between the corners'
    declinations, each cut into runs (slab_runs); a run is merged upward
    while the slab above has the same run."""
    edges = boundary_edges(points, name)
    turn = sum(span for _, _, span, _ in edges)
    polar = abs(turn) > HALF_CIRCLE
    north = polar and sum(d for _, d in points) > 0
    decs = set(e[1] for e in edges) | set(e[3] for e in edges)
    if polar:
        decs.add(POLE if north else -POLE)
    decs = sorted(decs)
    ras = sorted(set(e[0] % FULL_CIRCLE for e in edges) | {0, FULL_CIRCLE})
    done, open_runs = [], {}
    for lo, hi in zip(decs, decs[1:]):
        runs = slab_runs(edges, north, ras, (lo + hi) / 2.0)
        for run in sorted(open_runs):
            if run not in runs:
                done.append((run[0], run[1], open_runs.pop(run), lo))
        for run in runs:
            open_runs.setdefault(run, lo)
    for run in sorted(open_runs):
        done.append((run[0], run[1], open_runs[run], decs[-1]))
    return sorted(done, key=lambda r: (r[2], r[0]))


def read_constellation_names():
    """Abbreviation -> (upper-case name, label place) of the western names."""
    names, culture = {}, None
    for line in source_lines(CNAMES):
        if line.startswith("C "):
            culture = line[2:].strip()
            continue
        m = re.match(r"^(\d\d)(\d\d)(\d\d)([-+])(\d\d)(\d\d)(\d\d)(\S{3}) (.+)$", line)
        if culture != "Western" or not m:
            continue
        ra = (int(m.group(1)) + int(m.group(2)) / 60.0 + int(m.group(3)) / 3600.0) * 15.0 * DEG
        dec = (int(m.group(5)) + int(m.group(6)) / 60.0 + int(m.group(7)) / 3600.0) * DEG
        names[m.group(8)] = (m.group(9).strip().upper(), (ra, -dec if m.group(4) == "-" else dec))
    return names


def part_of_abbreviation(abbreviation):
    """ConstellationPart of a name table abbreviation (Serpens: Caput 75,
    Cauda 76), None when unknown."""
    if abbreviation == "SCp":
        return SERPENS
    if abbreviation == "SCd":
        return SERPENS + 1
    if abbreviation in ABBREVIATIONS:
        i = ABBREVIATIONS.index(abbreviation)
        return None if i == SERPENS else (i if i < SERPENS else i + 1)
    return None


def ra_extent(ras):
    """The smallest arc (start, end) of right ascension (radians) holding all
    the values; (0, 2pi) when they go round the pole."""
    values = sorted(r % TWO_PI for r in ras)
    gaps = [(values[(i + 1) % len(values)] - values[i]) % TWO_PI for i in range(len(values))]
    widest = max(range(len(values)), key=lambda i: gaps[i])
    if gaps[widest] < math.pi / 2:
        return 0.0, TWO_PI * 2147483646.0 / 2147483647.0
    return values[(widest + 1) % len(values)], values[widest]


def write_constellations(out, tool):
    names = read_constellation_names()
    by_name = {upper: abbreviation for abbreviation, (upper, _) in names.items()}
    parts = [None] * 89
    for name, points in read_boundaries():
        abbreviation = by_name.get(name.upper())
        p = part_of_abbreviation(abbreviation) if abbreviation else None
        check(p is not None and parts[p] is None, "%s: boundary %r has no constellation part" % (CBOUNDS, name))
        parts[p] = (name, abbreviation, points)
    check(all(parts), "%s: a constellation part has no boundary" % CBOUNDS)
    flat = [pt for _, _, points in parts for pt in points]
    framed = iter(to_boundary_frame(tool, flat))
    connames, conbound, index, lists = bytearray(), bytearray(), bytearray(), bytearray()
    most = 0
    for p, (name, abbreviation, points) in enumerate(parts):
        rects = rectangles(snap([next(framed) for _ in points], name), name)
        check(0 < len(rects) <= 255, "%s: %d rectangles" % (name, len(rects)))
        most = max(most, len(rects))
        index += struct.pack("<IB", 89 * 5 + len(lists), len(rects))
        for ra1, ra2, dec1, dec2 in rects:
            lists += struct.pack("<iiii", binary_angle(ra1 * SECOND_OF_TIME), binary_angle(ra2 * SECOND_OF_TIME),
                                 binary_angle(dec1 * ARC_SECOND), binary_angle(dec2 * ARC_SECOND))
        label = names[abbreviation][1]
        connames += text_field(name, 21)[:20] + struct.pack("<ii", binary_angle(label[0]), binary_angle(label[1]))
        # Bounds in J2000: declination limits at 4 and 8, RA limits at 12 and
        # 16; an area round a pole reaches the pole.
        start, end = ra_extent([ra for ra, _ in points])
        decs = [dec for _, dec in points]
        low, high = min(decs), max(decs)
        turn = sum((b[0] - a[0] + math.pi) % TWO_PI - math.pi for a, b in zip(points, points[1:] + points[:1]))
        if abs(turn) > math.pi:
            if high > 0:
                high = math.pi / 2
            else:
                low = -math.pi / 2
        conbound += struct.pack("<iiiiiH", 0, binary_angle(low), binary_angle(high), binary_angle(start),
                                binary_angle(end), 0)
    folder = os.path.join(out, "cat0")
    write_file(folder, "connames.bin", bytes(connames))
    write_file(folder, "conbound.bin", bytes(conbound))
    write_file(folder, "conrect.bin", bytes(index + lists))
    return "89 constellation parts, at most %d rectangles in one" % most


# ---------------------------------------------------------------- places

def parse_dms(text):
    """' 51\u00b0 39' 00"' -> degrees, or None."""
    m = re.match(r"^\s*(-?)\s*(\d+)\u00b0\s*(\d+)'\s*(\d+(?:\.\d+)?)\"\s*$", text or "")
    if not m:
        return None
    value = int(m.group(2)) + int(m.group(3)) / 60.0 + float(m.group(4)) / 3600.0
    return -value if m.group(1) else value


def place_name(city, group):
    """The stored name: the city alone is shown with the group's name after
    it; a city whose name and group's name do not fit together ends in '%',
    so that it is shown alone."""
    if len((city + " " + group).encode(ENCODING)) <= 32:
        return city
    return city[:31] + "%"


def write_places(out):
    db = open_sqlite(CITYDB)
    cities = []
    for rowid, name, province, country, lat, lon, zone, rule in db.execute(
            "select id, Name, Province, Country, Latitude, Longitude, TZ, TZRule from city order by id"):
        where = "city %d (%s)" % (rowid, name)
        latitude, longitude = parse_dms(lat), parse_dms(lon)
        if latitude is None or longitude is None or zone is None:
            REFUSALS.refuse(CITYDB, where, "no position or time zone")
            continue
        name, province, country = (name or "").strip(), (province or "").strip(), (country or "").strip()
        if not name or not country or not all(encodable(t) for t in (name, province, country)):
            REFUSALS.refuse(CITYDB, where, "a name that the places files cannot hold")
            continue
        # North American zones have the codes 1 to 4 (EST, CST, MST, PST).
        code = {-5.0: 1, -6.0: 2, -7.0: 3, -8.0: 4}.get(zone, 0) if rule == "US" else 0
        cities.append({"name": name, "province": province, "country": country, "lat": latitude,
                       "lon": longitude, "zone": zone, "code": code})
    key = lambda t: (t.upper(), t)
    countries = sorted(set(c["country"] for c in cities), key=key)
    # Nine groups of countries by initial, about as many countries in each.
    initials = sorted(set(c[0].upper() for c in countries))
    per_group = len(countries) / 9.0
    top, start, done = [], 0, 0
    for k, letter in enumerate(initials):
        done += sum(1 for c in countries if c[0].upper() == letter)
        left_groups = 9 - len(top)
        if done >= per_group * (len(top) + 1) or len(initials) - k <= left_groups - 1 or k == len(initials) - 1:
            top.append((initials[start], letter))
            start = k + 1
    check(len(top) == 9, "the countries do not fall into nine groups")
    level0, level1, level2, places = bytearray(), bytearray(), bytearray(), bytearray()
    country_index = 0
    province_count = 0
    place_count = 0

    def group(child, first, end, name):
        return struct.pack("<Bhh", child, first, end) + text_field(name[:32], 33)

    def add_places(members, group_name):
        nonlocal place_count
        first = place_count
        for c in sorted(members, key=lambda c: key(c["name"])):
            places.extend(struct.pack("<hhhB", int(round(-c["lon"] * 100.0)), int(round(c["lat"] * 100.0)),
                                      int(round(c["zone"] * 10.0)), c["code"]) +
                          text_field(place_name(c["name"], group_name[:31]), 33))
            place_count += 1
        return first, place_count

    for first_letter, last_letter in top:
        members = [c for c in countries if first_letter <= c[0].upper() <= last_letter]
        label = "Countries %s" % first_letter if first_letter == last_letter else \
            "Countries %s to %s" % (first_letter, last_letter)
        level0 += group(1, country_index, country_index + len(members), label)
        for country in members:
            in_country = [c for c in cities if c["country"] == country]
            provinces = sorted(set(c["province"] for c in in_country), key=key)
            if all(provinces):
                first = province_count
                for province in provinces:
                    begin, end = add_places([c for c in in_country if c["province"] == province], province)
                    level2 += group(3, begin, end, province)
                    province_count += 1
                level1 += group(2, first, province_count, country)
            else:
                begin, end = add_places(in_country, country)
                level1 += group(3, begin, end, country)
            country_index += 1
    check(place_count < 32768 and province_count < 32768, "too many places for 16-bit record numbers")
    folder = os.path.join(out, "cat2")
    for number, data in enumerate((level0, level1, level2, places)):
        write_file(folder, "places%02d.bin" % number, bytes(data))
    return "%d places in %d countries" % (place_count, len(countries))


# ---------------------------------------------------------------- minor planets and comets

J2000 = 2451545.0
MJD = 2400000.5
GAUSS = 0.01720209895  # rad per day
LAST_MINOR_PLANET = 10000  # the numbers the filtered pass examines


def json_rows(path):
    try:
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        fields = data["fields"]
        return [dict(zip(fields, row)) for row in data["data"]]
    except (OSError, ValueError, KeyError, TypeError) as e:
        fail("cannot read %s: %s (Debian: apt-get install kstars-data)" % (path, e))


def number_or_none(value):
    try:
        v = float(value)
        return v if math.isfinite(v) else None
    except (TypeError, ValueError):
        return None


def write_minor_planets(out):
    rows = json_rows(ASTEROIDS)
    planets = {}
    for k, row in enumerate(rows):
        where = "entry %d (%s)" % (k + 1, (row.get("full_name") or "").strip())
        m = re.match(r"^\s*(\d+)\s+(.*?)\s*(?:\((.+)\))?\s*$", row.get("full_name") or "")
        if not m:
            continue  # not numbered
        number = int(m.group(1))
        if number > LAST_MINOR_PLANET:
            continue
        name = m.group(2) or (m.group(3) or "")
        values = [number_or_none(row.get(f)) for f in ("epoch_mjd", "e", "a", "q", "i", "om", "w", "ma", "H")]
        if any(v is None for v in values) or not name:
            REFUSALS.refuse(ASTEROIDS, where, "missing elements, magnitude or name")
            continue
        epoch, e, a, q, inclination, node, perihelion, anomaly, h = values
        if not (0.0 <= e < 1.0 and a > 0.0) or not encodable(name) or len(name.encode(ENCODING)) > 16:
            REFUSALS.refuse(ASTEROIDS, where, "an orbit or a name that the tables cannot hold")
            continue
        g = number_or_none(row.get("G"))
        # The perihelion passage nearest the epoch, from the mean anomaly.
        motion = GAUSS / a ** 1.5 / DEG  # degrees per day
        anomaly = anomaly % 360.0
        days = -anomaly / motion if anomaly <= 180.0 else (360.0 - anomaly) / motion
        passage = epoch + MJD + days
        brightest = h + 5.0 * math.log10(q * (q - 1.0)) if q > 1.0 + 1e-9 else h - 10.0
        planets[number] = {"name": name, "epoch": epoch + MJD, "tp": (passage - J2000) / 36525.0, "a": a, "e": e,
                           "q": q, "i": inclination, "node": node, "w": perihelion, "h": h,
                           "g": 0.15 if g is None else g, "brightest": brightest}
    check(planets, "%s holds no numbered minor planet" % ASTEROIDS)
    last = max(planets)
    # One element file, at the element-epoch number of the most common epoch.
    epochs = {}
    for p in planets.values():
        epochs[p["epoch"]] = epochs.get(p["epoch"], 0) + 1
    epoch = max(sorted(epochs), key=lambda t: epochs[t])
    epoch_number = int(math.floor(int(epoch) * 0.025 + 0.5))
    data, names, elements = bytearray(), bytearray(), bytearray()
    for n in range(1, last + 1):
        p = planets.get(n)
        if p is None:
            data += b"\0" * 28
            names += b"\0" * 17
            elements += b"\0" * 36
            continue
        data += b"\0" * 8 + struct.pack("<fffff", p["brightest"], p["h"], p["g"], p["q"], p["a"])
        names += text_field(p["name"], 17)
        elements += struct.pack("<dddfff", p["tp"], p["a"], p["e"], p["i"], p["w"], p["node"])
    # The name list by initial: 29 head entries (the letters in use), then
    # the names sorted without case.
    named = sorted(((p["name"], n) for n, p in planets.items() if p["name"][0].isalpha()),
                   key=lambda item: (item[0].upper(), item[0]))
    initials = sorted(set(name[0].upper() for name, _ in named))
    check(len(initials) <= 29, "more initials than the name list's head holds")
    head, entries = bytearray(), bytearray()
    for letter in initials:
        members = [(name, n) for name, n in named if name[0].upper() == letter]
        head += struct.pack("<cIh", letter.encode(ENCODING), 203 + len(entries), len(members))
        for name, n in members:
            entries += text_field(name, 17) + struct.pack("<H", n)
    head += b"\0" * (203 - len(head))
    folder = os.path.join(out, "mp")
    write_file(folder, "mp_data.bin", bytes(data))
    write_file(folder, "mp_names.bin", bytes(names))
    write_file(folder, "mp_alpha.bin", bytes(head + entries))
    write_file(folder, "limits.bin", struct.pack("<ii", epoch_number, epoch_number))
    write_file(os.path.join(out, "mpel", "elements"), "%d.bin" % epoch_number, bytes(elements))
    return "%d numbered minor planets up to %d, elements of epoch number %d" % (len(planets), last, epoch_number)


def write_comets(out):
    rows = json_rows(COMETS)
    comets = []
    for k, row in enumerate(rows):
        full = (row.get("full_name") or "").strip()
        where = "entry %d (%s)" % (k + 1, full)
        m = re.match(r"^(\d+)([PD])/(.*)$", full)
        if not m:
            continue  # only the numbered comets
        number, kind, name = int(m.group(1)), m.group(2), m.group(3).strip()
        if comets and comets[-1]["number"] == number:
            REFUSALS.refuse(COMETS, where, "a fragment of a comet already stored")
            continue
        values = [number_or_none(row.get(f)) for f in ("epoch.mjd", "q", "e", "i", "w", "om", "tp")]
        if any(v is None for v in values):
            REFUSALS.refuse(COMETS, where, "missing elements")
            continue
        if not encodable(name) or len(name.encode(ENCODING)) > 28 or number > 32767:
            REFUSALS.refuse(COMETS, where, "a name or number that the tables cannot hold")
            continue
        epoch, q, e, inclination, perihelion, node, passage = values
        g = number_or_none(row.get("M1"))
        reference = (row.get("orbit_id") or "").strip()[:32]
        comets.append({"number": number, "kind": kind, "name": name, "epoch": epoch, "q": q, "e": e,
                       "i": inclination, "w": perihelion, "node": node, "tp": passage, "g": g,
                       "reference": reference if encodable(reference) else ""})
    check(0 < len(comets) <= 1017, "the comet name list holds 1 to 1,017 comets")
    records, names = bytearray(), bytearray()
    for index, c in enumerate(comets):
        # Without a slope in the source the magnitude takes the usual 4.0 with
        # the absolute magnitude; without either both stay 0 (the defaults).
        g, k = (c["g"], 4.0) if c["g"] is not None else (0.0, 0.0)
        record = struct.pack("<Hc", c["number"], c["kind"].encode()) + text_field(c["name"], 29) + \
            text_field("", 17) + struct.pack("<Hddfffffffh", 0, (c["tp"] - J2000) / 36525.0,
                                             (c["epoch"] + MJD - J2000) / 36525.0, c["q"], c["e"],
                                             c["w"] * DEG, c["node"] * DEG, c["i"] * DEG, g, k, 2000) + \
            text_field(c["reference"], 33)
        check(len(record) == 130, "comet record size")
        records += record
        names += struct.pack("<Hc", c["number"], c["kind"].encode()) + text_field(c["name"], 29) + \
            text_field("", 17) + struct.pack("<h", index)
    folder = os.path.join(out, "mp")
    write_file(folder, "comets.bin", bytes(records))
    write_file(folder, "cnames.bin", bytes(names))
    return "%d numbered comets" % len(comets)


# ---------------------------------------------------------------- main

def main():
    if len(sys.argv) != 3:
        fail("usage: make_catalogs.py <output folder> <boundary_frame tool>")
    out, tool = sys.argv[1], sys.argv[2]
    reports = [write_stars(out), write_deep_sky(out), write_constellations(out, tool), write_places(out),
               write_minor_planets(out), write_comets(out)]
    for line in reports:
        print("make_catalogs: " + line)
    print("make_catalogs: %d source records not converted" % REFUSALS.count)


if __name__ == "__main__":
    main()
