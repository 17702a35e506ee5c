#!/usr/bin/env python3
"""Writes the seed corpora under fuzz/corpus/<target>/ from the unit tests' own cases.

Run from anywhere: python3 fuzz/make_seeds.py. Needs protoc for the packet seeds. Files found
by a fuzzer (crash regressions) are kept: only the seeds named here are rewritten.
"""
import base64
import pathlib
import subprocess

ROOT = pathlib.Path(__file__).resolve().parent
CORPUS = ROOT / "corpus"
PROTO_DIR = ROOT.parent / "src" / "core" / "proto"


def write(target, name, data):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / ("seed-" + name)).write_bytes(data if isinstance(data, bytes) else data.encode())


def encode(message, text):
    return subprocess.run(["protoc", f"--proto_path={PROTO_DIR}", f"--encode={message}", "command.proto"],
                          input=text.encode(), capture_output=True, check=True).stdout


def rich(gid, time, extra=""):
    return f'{{ globalID: "{gid}" creationTime: {time} text: "text {gid}" isReceived: true {extra} }}'


ROSTER = (f'contacts {{ vxPin: 42 name: "Ann" hasConversation: true unreadCount: 1 serverName: "srv" '
          f'orgName: "org" richMessages {rich("a1", 100)} richMessages {rich("a2", 200)} }} '
          f'contacts {{ vxPin: 7 name: "Bob" profileUrl: "https://p/bob" }} '
          f'groups {{ groupID: "g1" name: "Team" isMute: true }}')
FILE = ('fileData { mediaUrl: "abc" fileName: "../../x.pdf" fileTotalSize: 5 fileType: 3 '
        'fileChecksum: "\\001\\002" fileEncryptionKey: "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk" fileNonce: "nnnn" '
        'caption: "see a.io" } isFile: true')
PACKETS = {
    "roster": (2, "ContactsList", ROSTER),
    "initial-data": (4, "InitialDataRespose",
                     f'groups {{ groupID: "g1" name: "Team" unreadCount: 2 richMessages {rich("g-old", 10)} '
                     f'richMessages {rich("g-new", 20)} }} contacts {{ vxPin: 5 name: "Eve" isMute: true '
                     f'richMessages {rich("e1", 5)} richMessages {rich("e2", 50)} }}'),
    "new-group-message": (1, "NewMessage",
                          f'conversationID: "g9" isGroupMessage: true group {{ name: "Nine" }} unreadCount: 1 '
                          f'richMessage {rich("m1", 10)}'),
    "message-info": (7, "NewMessage",
                     f'contact {{ vxPin: 42 name: "Ann" }} conversationID: "0000000042" richMessage {rich("m1", 10)}'),
    "removed": (1, "NewMessage",
                f'conversationID: "0000000042" unreadCount: 0 richMessage {rich("a2", 200, "status: -2")}'),
    "file-message": (1, "NewMessage",
                     f'conversationID: "0000000042" richMessage {rich("f1", 300, FILE)}'),
    "quote": (1, "NewMessage",
              f'conversationID: "g1" richMessage {rich("q1", 400, "quotedMessage " + rich("t1", 90))}'),
    "integrity": (5, "IntegrityData",
                  f'conversationID: "0000000042" messageDigests {{ globalID: "a1" isDeleted: true }} '
                  f'messageDigests {{ globalID: "a2" status: 9 }} messageDigests {{ globalID: "unknown" }} '
                  f'richMessages {rich("a3", 300)}'),
    "integrity-cleared": (5, "IntegrityData", 'conversationID: "0000000042" isCleared: true'),
    "message-list": (3, "MessageList",
                     f'contact {{ vxPin: 42 name: "Ann" }} group {{ groupID: "g1" }} richMessages {rich("old", 1)}'),
    "group-details": (6, "Group",
                      'groupID: "g1" unreadCount: 4 groupParticipant { name: "Ann" vxPin: "42" isAdmin: true '
                      'inRoster: true }'),
}


def packet_seeds():
    framed = {}
    for name, (kind, message, text) in PACKETS.items():
        framed[name] = b"\x06\x01" + bytes([kind]) + encode(message, text)
    for name, data in framed.items():
        write("packet", name, b"\x00" + data)  # unsealed
    write("packet", "sealed-roster", b"\x01" + framed["roster"])
    # A roster, then answers about the chats it made, in one session.
    session = b"|VX|".join(framed[n] for n in ("roster", "removed", "integrity", "group-details", "file-message"))
    write("packet", "session", b"\x00" + session)
    write("packet", "sealed-session", b"\x01" + session)
    write("packet", "too-short", b"\x00\x06\x01")
    write("packet", "unknown-type", b"\x00\x06\x01\x09junk")
    write("packet", "sealed-garbage", b"\x03" + bytes(range(48)))


def certificate_seeds():
    header = bytes(i % 256 for i in range(97))
    cases = {
        "header-only": header, "topic": header + bytes.fromhex("74026162"),
        "device": header + bytes.fromhex("7403") + b"a/b" + bytes.fromhex("4520") + b"\x5a" * 32,
        "second-e-wins": header + bytes.fromhex("450201024501ff"), "empty-value": header + bytes.fromhex("7400"),
        "cut-short": header + bytes.fromhex("7405616263"), "latin1-tag": header + bytes.fromhex("e90101"),
        "short-header": header[:40], "cut-after-tag": header + bytes.fromhex("7402616245"),
    }
    for name, data in cases.items():
        write("certificate", name, data)
    write("certificate", "base64", base64.b64encode(header + bytes.fromhex("74026162")))


def credential_seeds():
    device = base64.b64encode(bytes(97) + b"t\x02ab" + b"E\x20" + b"\x07" * 32).decode()
    cases = {
        "flags-missing": '{"qr":"x"}', "flags-null": '{"update_available":null,"update_required":null}',
        "flags-set": '{"update_available":true,"update_required":true,"access_token":"t"}',
        "token-number": '{"access_token":5}', "servers-object": '{"mqtt_servers":{}}',
        "port-text": '{"mqtt_servers":[{"host":"h","port":"1"}]}',
        "port-fraction": '{"mqtt_servers":[{"host":"h","port":1.5}]}',
        "answer": '{"user_topic":"U","aux_topic":"A","client_certificate":"Qw==","mqtt_servers":'
                  '[{"host":"a","port":1},{"host":"b","port":2}]}',
        "device-certificate": '{"user_topic":"ignored","mqtt_servers":[],"device_certificate":"%s"}' % device,
    }
    for name, text in cases.items():
        write("credential_json", name, text)


def http_seeds():
    ok = b"HTTP/1.1 200 OK\r\n"
    cases = {
        "length": ok + b"Content-Length: 5\r\n\r\nhello",
        "chunked": ok + b"Transfer-Encoding: chunked\r\n\r\n3;x=y\r\nhel\r\n2\r\nlo\r\n0\r\nX-T: 1\r\n\r\n",
        "chunked-and-length": ok + b"content-length: 9\r\ntransfer-encoding: chunked\r\n\r\n2\r\nhi\r\n0\r\n\r\n",
        "interim": b"HTTP/1.1 100 Continue\r\n\r\n" + ok + b"Content-Length: 2\r\n\r\nhi",
        "until-close": b"HTTP/1.0 200 OK\r\n\r\nabc", "not-found": b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n",
        "tus-created": b"HTTP/1.1 201 \r\nlocation: https://127.0.0.1:4000/files/abc\r\ntus-resumable: 1.0.0\r\n"
                       b"transfer-encoding: chunked\r\n\r\n0\r\n\r\n",
        "no-status": b"HELLO\r\n\r\n", "bad-length": ok + b"Content-Length: -3\r\n\r\n",
        "bad-chunk": ok + b"Transfer-Encoding: chunked\r\n\r\nzz\r\n",
        "chunk-overrun": ok + b"Transfer-Encoding: chunked\r\n\r\n1\r\nab\r\n",
        "gzip": ok + b"Transfer-Encoding: gzip\r\n\r\n",
    }
    for name, data in cases.items():
        write("http_response", name, b"\x00" + data)  # one byte at a time, like the test
    write("http_response", "length-pieces", b"\x6e" + cases["length"])
    write("http_response", "until-close-closed", b"\x80" + cases["until-close"])
    write("http_response", "head-answer", b"\x01HTTP/1.1 200 OK\r\nUpload-Offset: 12\r\nContent-Length: 99\r\n\r\n")


def tus_seeds():
    for i, value in enumerate(["https://127.0.0.1:4000/abc", "https://files.example:4000/x/abc",
                               "https://127.0.0.1:9/abc", "http://127.0.0.1:4000/abc", "/files/abc",
                               "/files/abc,xyz", " https://127.0.0.1:4000/x , /y", "abc", "", ",/abc",
                               "10485760", "12, 99", "-1", "ten"]):
        write("tus_location", f"case-{i:02}", b"\x00" + value.encode())
    write("tus_location", "other-base", b"\x01https://FILES.example.org:443/files/x?y=1")


def link_seeds():
    for i, text in enumerate(["just words, 3.14 and 1.2.3", "see example.com now", "word.abcdef", "ip 192.168.0.1",
                              "http://localhost", "https://www.vexora.io:8443", "go to a.io/x y z\nnext",
                              "call +491234567890", "0171-555-12", "0123", "mail anna@mail.example.org!",
                              "anna.smith@host.org", "a.io b.io", "x@y.com\u00a0z",
                              "<b> mail me at a@b.io or\nsee x.io/a?b=1&c"]):
        write("auto_link", f"case-{i:02}", text)


def mention_seeds():
    people = "\0".join(["Alice Moreau\x011001001", "alba\x011001002", "Bruno\x012002001", "\x013003001",
                        "\u00c9mile \U0001f600\x01", "Chen"])
    for i, (text, caret) in enumerate([("@", 1), ("hi @al", 6), ("hi x@al", 7), ("hi @al", 5), ("@al and", 3),
                                       ("line\n@b", 7), ("a\t\u00a0@b", 5), ("hello", 5), ("@al", -1), ("@al", 9),
                                       ("@@al", 4), ("@b@r", 4), ("@\u00e9m", 3), ("@100", 4), ("@3", 2)]):
        write("mentions", f"case-{i:02}", (caret + 1).to_bytes(2, "big") + (text + "\0" + people).encode())


def file_name_seeds():
    for i, name in enumerate(["report.PDF", "archive.tar.gz", "README", "notes.", "clip.mpeg4", "  song.mp3  ",
                              "letter.docx", "abcdefghijklmnopqrstu", "../../x", "a/b\\c",
                              "C:\\Users\\me\\..\\doc.pdf", "..", "a/.", "dir/", "..hidden", "evil\u202egnp.exe",
                              "COM\u00b9", "conin$ .log", "a.exe. . ", "\u2066x\u200b.sh\u2069"]):
        write("file_names", f"case-{i:02}", bytes([20 << 1]) + name.encode())
    write("file_names", "utf16-surrogates", bytes([(20 << 1) | 1]) + "a\U0001f600b.txt".encode("utf-16-le")
          + b"\x00\xd8")


def pieces(answer, size):
    """The answer as operations that bring it in pieces of `size` (at most 64) bytes."""
    return b"".join(bytes([len(answer[i:i + size]) - 1]) + answer[i:i + size] for i in range(0, len(answer), size))


def download_body_seeds():
    body = bytes((i * 7) % 256 for i in range(300))
    ok = b"HTTP/1.1 200 OK\r\n"
    length = ok + b"Content-Length: 300\r\n\r\n" + body
    chunked = ok + b"Transfer-Encoding: chunked\r\n\r\n" + b"".join(
        b"%x\r\n" % len(body[i:i + 70]) + body[i:i + 70] + b"\r\n" for i in range(0, 300, 70)) + b"0\r\n\r\n"
    until_close = b"HTTP/1.0 200 OK\r\n\r\n" + body
    page = b"<html>" + b"<p>Not found.</p>" * 20 + b"</html>"
    error_page = b"HTTP/1.1 404 Not Found\r\nContent-Length: %d\r\n\r\n" % len(page) + page
    close, reset = b"\x80", b"\xc0"
    cases = {
        # settings, limit, operations
        "length-small-chunks": (0x05, 0, pieces(length, 64)),
        "length-bytes": (0x0e, 0, pieces(length, 1)),
        "chunked": (0x0b, 0, pieces(chunked, 33)),
        "until-close": (0x01, 0, pieces(until_close, 50) + close),
        "error-page": (0x00, 0, pieces(error_page, 17) + close),
        "write-fails-then-more": (0x1f, 0, pieces(length, 40) + close),
        "last-write-fails": (0x3d, 0, pieces(length, 64)),
        "refuse-begin": (0x80, 0, pieces(length, 64)),
        "over-the-limit": (0x05, 5, pieces(chunked, 64)),
        "announced-over-the-limit": (0x05, 5, pieces(length, 64)),
        "surplus": (0x05, 0, pieces(length + b"more", 64)),
        "reset-midway": (0x05, 0, pieces(length[:150], 64) + reset + pieces(length[150:], 64)),
        "closed-early": (0x05, 0, pieces(length[:200], 64) + close),
    }
    for name, (settings, limit, operations) in cases.items():
        write("download_body", name, bytes([settings, limit]) + operations)


if __name__ == "__main__":
    packet_seeds()
    certificate_seeds()
    credential_seeds()
    http_seeds()
    tus_seeds()
    link_seeds()
    mention_seeds()
    file_name_seeds()
    download_body_seeds()
