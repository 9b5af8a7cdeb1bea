"""Reads words of a take's records as any SQLite client would, without the
program: the rows of format version 5 are packed (docs/recording-format.md,
"Packed rows"), which the zstd command undoes; earlier rows are plain.
"""
import struct
import subprocess


def _plain(blob, packed):
    if not packed:
        return blob
    return subprocess.run(["zstd", "-d", "-c", "-q"], input=blob, capture_output=True,
                          check=True).stdout


def row_words(blob, record_size, count, words, packed):
    """The 32-bit words `words` (by index in a record) of each of the row's
    count records, as lists of unsigned integers, record by record."""
    data = _plain(blob, packed)
    assert len(data) == count * record_size, "row of the wrong size"
    per_record = record_size // 4
    columns = {}
    for j in words:
        if packed:
            # Byte b of word j of record r lies at (b * per_record + j) * count + r,
            # each word less the one of the record before it.
            planes = [data[(b * per_record + j) * count:(b * per_record + j + 1) * count]
                      for b in range(4)]
            values, total = [], 0
            for r in range(count):
                delta = planes[0][r] | planes[1][r] << 8 | planes[2][r] << 16 | planes[3][r] << 24
                total = (total + delta) & 0xFFFFFFFF
                values.append(total)
        else:
            values = [struct.unpack_from("<I", data, r * record_size + 4 * j)[0]
                      for r in range(count)]
        columns[j] = values
    return [[columns[j][r] for j in words] for r in range(count)]


def as_float(word):
    return struct.unpack("<f", struct.pack("<I", word))[0]


def as_double(low, high):
    return struct.unpack("<d", struct.pack("<II", low, high))[0]
