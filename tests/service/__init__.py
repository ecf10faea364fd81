"""Simulated service: the peers the client talks to, written from the wire
formats alone so that the tests check the client against an independent side.

Modules:
    wire       TLV items, packages, contact keys, socket addresses, user commands
    textcodec  form encoding, base64, the keyed text cipher
"""
