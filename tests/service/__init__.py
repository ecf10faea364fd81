"""Simulated service: the peers the client talks to, written from the wire
formats alone so that the tests check the client against an independent side.

Modules:
    wire       TLV items, packages, contact keys, socket addresses, user commands
    textcodec  form encoding, base64, the keyed text cipher
    remote_api the remote API (XML-RPC) on xmlrpc.server, with scripted failures
    control_loop    JSON command lines on stdin for servers run as programs
    httpd      HTTP(S) test server: fixed, chunked, slow and held replies, echo, test CA
    reudp_channel   reliable UDP (blocks, acknowledgements, resends) with link faults
    message_server  message-dispatch server over reliable UDP, scripted visitors, control socket
"""
