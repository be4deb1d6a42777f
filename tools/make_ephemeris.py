#!/usr/bin/python3
"""Writes the ephemeris data files of data/ephemeris/ from public tables.

Source: the tables of Debian's python3-pymeeus package (only its tables are
read, never its constants or code):
  pymeeus.Earth       VSOP87_L_J2000, VSOP87_B_J2000, VSOP87_R
  pymeeus.Mercury ... pymeeus.Neptune   VSOP87_L, VSOP87_B, VSOP87_R
  pymeeus.Moon        PERIODIC_TERMS_LR_TABLE, PERIODIC_TERMS_B_TABLE
  pymeeus.Pluto       PLUTO_ARGUMENT, PLUTO_LONGITUDE, PLUTO_LATITUDE,
                      PLUTO_RADIUS_VECTOR
  pymeeus.Coordinates NUTATION_ARG_TABLE, NUTATION_SINE_COEF_TABLE,
                      NUTATION_COSINE_COEF_TABLE

Files (little-endian, no headers):
  PLANETS.NDX   9 index records of 18 pairs {i16 first term, i16 count},
                pair (variable v, power p) at byte v*24 + p*4;
  PLANETS.BIN   the terms {f64 A, f64 B, f64 C}, A in radians or AU;
                record 0 the Earth referred to J2000, 1..8 Mercury..Neptune
                of date;
  moontab.bin   60 x 6 i32 (D, M, M', F, sum l, sum r), 60 x 5 i32 (..., sum b);
  plutotab.bin  43 x 3 i16 (J, S, P), 43 x 6 f64 (lon A, B, lat A, B, rad A, B);
  nutcon.bin    62 x 9 i16 (M', M, F, D, Omega, sin coef, rate x 10,
                cos coef, rate x 10), the Omega term being built into the program.

Run with /usr/bin/python3 (the interpreter the Debian package installs into):
    /usr/bin/python3 tools/make_ephemeris.py [output folder]
A second run writes the same bytes.
"""

import importlib
import math
import os
import struct
import sys

PLANETS = ["Mercury", "Venus", "Earth", "Mars", "Jupiter", "Saturn", "Uranus", "Neptune"]
POWERS = 6
I16_MIN, I16_MAX = -32768, 32767

# The third term of the J2000 Earth's L0 is printed with the frequency
# 12556.1517 rad per millennium; the true value is 12566.1517 (twice the
# Earth's mean motion, as in every other Earth series of the package).
MISPRINTED_FREQUENCY = 12556.1517
CORRECT_FREQUENCY = 12566.1517


def fail(message):
    sys.stderr.write("make_ephemeris: " + message + "\n")
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


def integral(value, what):
    check(float(value) == math.floor(float(value)), "%s is not integral: %r" % (what, value))
    return int(value)


def scaled_integral(value, factor, what):
    """value x factor as an integer; the product must be integral to 1e-6."""
    product = float(value) * factor
    nearest = round(product)
    check(abs(product - nearest) < 1e-6, "%s x %d is not integral: %r" % (what, factor, value))
    return int(nearest)


def load(module):
    try:
        return importlib.import_module("pymeeus." + module)
    except ImportError:
        fail("the Python package pymeeus is missing (Debian: apt-get install python3-pymeeus)")


def corrected_earth_l_j2000(earth):
    series = [list(map(list, power)) for power in earth.VSOP87_L_J2000]
    term = series[0][2]
    if term[2] == MISPRINTED_FREQUENCY:
        term[2] = CORRECT_FREQUENCY
    check(term[2] == CORRECT_FREQUENCY,
          "unexpected frequency in the third term of the J2000 Earth L0: %r" % term[2])
    return series


def series_records():
    """The nine records, each a list of three variables of power lists."""
    earth = load("Earth")
    records = [[corrected_earth_l_j2000(earth), earth.VSOP87_B_J2000, earth.VSOP87_R]]
    for name in PLANETS:
        module = load(name)
        records.append([module.VSOP87_L, module.VSOP87_B, module.VSOP87_R])
    return records


def write_planet_files(folder):
    index = bytearray()
    terms = bytearray()
    running = 0
    for number, record in enumerate(series_records()):
        for variable in record:
            check(len(variable) <= POWERS, "record %d has more than %d powers" % (number, POWERS))
            for power in range(POWERS):
                rows = variable[power] if power < len(variable) else []
                check(I16_MIN <= running <= I16_MAX, "first index %d does not fit i16" % running)
                check(len(rows) <= I16_MAX, "count %d does not fit i16" % len(rows))
                index += struct.pack("<hh", running, len(rows))
                for row in rows:
                    check(len(row) == 3, "a series term has %d values" % len(row))
                    a, b, c = (float(v) for v in row)
                    check(all(math.isfinite(v) for v in (a, b, c)), "non-finite series term")
                    terms += struct.pack("<ddd", a / 1e8, b, c)
                running += len(rows)
    check(len(index) == 9 * 72, "index size %d" % len(index))
    write(folder, "PLANETS.NDX", index)
    write(folder, "PLANETS.BIN", terms)
    return running


def write_moon_table(folder):
    moon = load("Moon")
    lr, b = moon.PERIODIC_TERMS_LR_TABLE, moon.PERIODIC_TERMS_B_TABLE
    check(len(lr) == 60 and len(b) == 60, "the Moon tables must have 60 rows each")
    out = bytearray()
    for row in lr:
        check(len(row) == 6, "a Moon longitude row has %d values" % len(row))
        out += struct.pack("<6i", *(integral(v, "Moon longitude value") for v in row))
    for row in b:
        check(len(row) == 5, "a Moon latitude row has %d values" % len(row))
        out += struct.pack("<5i", *(integral(v, "Moon latitude value") for v in row))
    check(len(out) == 2640, "moontab.bin size %d" % len(out))
    write(folder, "moontab.bin", out)


def write_pluto_table(folder):
    pluto = load("Pluto")
    args = pluto.PLUTO_ARGUMENT
    lon, lat, rad = pluto.PLUTO_LONGITUDE, pluto.PLUTO_LATITUDE, pluto.PLUTO_RADIUS_VECTOR
    check(len(args) == 43 and len(lon) == 43 and len(lat) == 43 and len(rad) == 43,
          "the Pluto tables must have 43 rows each")
    out = bytearray()
    for row in args:
        check(len(row) == 3, "a Pluto argument row has %d values" % len(row))
        out += struct.pack("<3h", *(integral(v, "Pluto multiplier") for v in row))
    for k in range(43):
        values = [float(v) for v in (lon[k][0], lon[k][1], lat[k][0], lat[k][1], rad[k][0], rad[k][1])]
        check(all(math.isfinite(v) for v in values), "non-finite Pluto coefficient")
        out += struct.pack("<6d", *values)
    check(len(out) == 2322, "plutotab.bin size %d" % len(out))
    write(folder, "plutotab.bin", out)


def write_nutation_table(folder):
    coords = load("Coordinates")
    args = coords.NUTATION_ARG_TABLE
    sines = coords.NUTATION_SINE_COEF_TABLE
    cosines = coords.NUTATION_COSINE_COEF_TABLE
    check(len(args) == 63 and len(sines) == 63, "the nutation series must have 63 terms")
    check(len(cosines) <= 63, "the nutation cosine table is too long")
    # The first term (Omega) is built into the program: it must be the one
    # the program holds before it is left out.
    check(list(args[0]) == [0, 0, 0, 0, 1], "the first nutation term is not the Omega term")
    check([float(v) for v in sines[0]] == [-171996.0, -174.2], "unexpected Omega sine term")
    check(len(cosines) > 0 and [float(v) for v in cosines[0]] == [92025.0, 8.9],
          "unexpected Omega cosine term")
    out = bytearray()
    for k in range(1, 63):
        d, m, mp, f, om = (integral(v, "nutation multiplier") for v in args[k])
        s_coef = integral(sines[k][0], "nutation sine coefficient")
        s_rate = scaled_integral(sines[k][1], 10, "nutation sine rate")
        if k < len(cosines):
            c_coef = integral(cosines[k][0], "nutation cosine coefficient")
            c_rate = scaled_integral(cosines[k][1], 10, "nutation cosine rate")
        else:
            c_coef, c_rate = 0, 0
        row = (mp, m, f, d, om, s_coef, s_rate, c_coef, c_rate)
        check(all(I16_MIN <= v <= I16_MAX for v in row), "a nutation value does not fit i16")
        out += struct.pack("<9h", *row)
    check(len(out) == 1116, "nutcon.bin size %d" % len(out))
    write(folder, "nutcon.bin", out)


def write(folder, name, data):
    path = os.path.join(folder, name)
    temporary = path + ".tmp"
    with open(temporary, "wb") as f:
        f.write(bytes(data))
    os.replace(temporary, path)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data", "ephemeris")
    os.makedirs(folder, exist_ok=True)
    terms = write_planet_files(folder)
    check(terms == 32722, "expected 32722 series terms, wrote %d" % terms)
    write_moon_table(folder)
    write_pluto_table(folder)
    write_nutation_table(folder)
    print("make_ephemeris: wrote %d series terms and the Moon, Pluto and nutation tables to %s"
          % (terms, os.path.normpath(folder)))


if __name__ == "__main__":
    main()
