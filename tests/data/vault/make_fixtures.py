#!/usr/bin/env python3
"""Builds the vault fixtures with an implementation independent of ours
(OpenSSL's Argon2id and ChaCha20-Poly1305 through `cryptography`, HChaCha20
written out here), so that the C++ reader is checked against the format
itself rather than against its own writer.

Run from this folder: python3 make_fixtures.py
"""
import hashlib
import json
import struct

from cryptography.hazmat.primitives.ciphers.aead import ChaCha20Poly1305
from cryptography.hazmat.primitives.kdf.argon2 import Argon2id

MIX = b"vesk-vault-mix\x00"
WRAP_AD = b"vesk-coffre-wrap1"
assert len(MIX) == 15 and len(WRAP_AD) == 17


def rotl(v, c):
    return ((v << c) & 0xFFFFFFFF) | (v >> (32 - c))


def quarter(s, a, b, c, d):
    s[a] = (s[a] + s[b]) & 0xFFFFFFFF; s[d] = rotl(s[d] ^ s[a], 16)
    s[c] = (s[c] + s[d]) & 0xFFFFFFFF; s[b] = rotl(s[b] ^ s[c], 12)
    s[a] = (s[a] + s[b]) & 0xFFFFFFFF; s[d] = rotl(s[d] ^ s[a], 8)
    s[c] = (s[c] + s[d]) & 0xFFFFFFFF; s[b] = rotl(s[b] ^ s[c], 7)


def hchacha20(key, nonce16):
    s = [0x61707865, 0x3320646E, 0x79622D32, 0x6B206574]
    s += list(struct.unpack("<8I", key)) + list(struct.unpack("<4I", nonce16))
    for _ in range(10):
        quarter(s, 0, 4, 8, 12); quarter(s, 1, 5, 9, 13)
        quarter(s, 2, 6, 10, 14); quarter(s, 3, 7, 11, 15)
        quarter(s, 0, 5, 10, 15); quarter(s, 1, 6, 11, 12)
        quarter(s, 2, 7, 8, 13); quarter(s, 3, 4, 9, 14)
    return struct.pack("<8I", *(s[0:4] + s[12:16]))


# HChaCha20 test vector of draft-irtf-cfrg-xchacha, section 2.2.1.
assert hchacha20(bytes(range(32)), bytes.fromhex("000000090000004a0000000031415927")).hex() == \
    "82413b4227b27bfed30e42508a877d73a0f9e4d58a74a853c12ec41326d3ecdc"


def xchacha_seal(key, nonce, plain, ad):
    sub = hchacha20(key, nonce[:16])
    return ChaCha20Poly1305(sub).encrypt(b"\x00" * 4 + nonce[16:], plain, ad or None)


def argon2id(password, salt, m, t, p):
    return Argon2id(salt=salt, length=32, iterations=t, lanes=p, memory_cost=m).derive(password)


ENTRIES = [
    {"id": 1700000000000001, "site": "exemple.fr", "user": "alice", "pass": "p\u00e2ss \"quoted\" \\ back"},
    {"id": 1700000000000002, "site": "b\u00fccher.de", "user": "", "pass": "\U0001F511 key\nline\ttab\u0001"},
    {"id": 18446744073709551615, "site": "max.example", "user": "bob", "pass": "x"},
]


def entry_list(entries):
    return json.dumps(entries, ensure_ascii=False, separators=(",", ":")).encode()


def v1_file(password, salt, nonce, plain):
    key = argon2id(password, salt, 65536, 3, 1)
    return b"VESKVLT1" + salt + nonce + xchacha_seal(key, nonce, plain, None)


def v2_file(password, salt, nonce, m, t, p, plain, machine_secret=None, wrap_key=None, wrap_nonce=None):
    a = argon2id(password, salt, m, t, p)
    blob = b""
    if machine_secret is not None:
        key = hashlib.sha256(MIX + a + machine_secret).digest()
        blob = wrap_nonce + xchacha_seal(wrap_key, wrap_nonce, machine_secret, WRAP_AD)
    else:
        key = a
    header = b"VESKVLT2" + bytes([1 if machine_secret else 0]) + struct.pack("<III", m, t, p) \
        + salt + nonce + struct.pack("<I", len(blob)) + blob
    return header + xchacha_seal(key, nonce, plain, header)


def main():
    salt = bytes(range(16))
    nonce = bytes(range(100, 124))
    plain = entry_list(ENTRIES)
    with open("v1.vesk", "wb") as f:
        f.write(v1_file(b"motdepasse-v1", salt, nonce, plain))
    with open("v2_lanes.vesk", "wb") as f:
        f.write(v2_file(b"motdepasse-v2", salt, nonce, 1024, 2, 4, plain))
    wrap_key = bytes([7] * 32)
    with open("v2_bound.vesk", "wb") as f:
        f.write(v2_file(b"motdepasse-lie", salt, nonce, 256, 1, 1, plain,
                        machine_secret=bytes([42] * 32), wrap_key=wrap_key,
                        wrap_nonce=bytes(range(200, 224))))

    def site_hash(site):
        return hashlib.sha256(salt + site.encode()).hexdigest()

    def pair_hash(site, user):
        return hashlib.sha256(salt + b"u\x00" + site.encode() + b"\x00" + user.encode()).hexdigest()

    expected = {
        "salt": salt.hex(),
        "wrap_key": wrap_key.hex(),
        "entries": ENTRIES,
        "plaintext": plain.decode(),
        "index": sorted({h for e in ENTRIES for h in (site_hash(e["site"]), pair_hash(e["site"], e["user"]))}),
        "site_hash_exemple": site_hash("exemple.fr"),
        "pair_hash_exemple_alice": pair_hash("exemple.fr", "alice"),
        # derive_key checks: Argon2id alone, and mixed with a machine secret.
        "argon2id_m64_t2_p1": argon2id(b"password", salt, 64, 2, 1).hex(),
        "argon2id_m64_t2_p1_mixed": hashlib.sha256(MIX + argon2id(b"password", salt, 64, 2, 1) + bytes([42] * 32)).hexdigest(),
        "argon2id_m256_t3_p3": argon2id(b"password", salt, 256, 3, 3).hex(),
    }
    with open("expected.json", "w") as f:
        json.dump(expected, f, ensure_ascii=False, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
