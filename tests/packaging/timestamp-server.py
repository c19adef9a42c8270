"""A time-stamp authority on the loopback interface for the signing test:
RFC 3161 replies from `openssl ts` behind Python's http.server, and beside
it a socket that accepts connections and never answers.

usage: timestamp-server.py WORK_DIR PORTS_FILE LIFETIME_SECONDS

WORK_DIR holds the TSA's openssl configuration (tsa.cnf, which names its
certificate and key). PORTS_FILE gets three lines once both listen: the
port that answers, the port that never answers, and a port that nothing
listens on. The process ends by itself after LIFETIME_SECONDS.
"""
import http.server
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time

LOOPBACK = "127.0.0.1"


def handler_for(work):
    class TimeStampHandler(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            query = self.rfile.read(length)
            with tempfile.TemporaryDirectory(dir=work) as scratch:
                query_file = os.path.join(scratch, "query.tsq")
                reply_file = os.path.join(scratch, "reply.tsr")
                with open(query_file, "wb") as out:
                    out.write(query)
                made = subprocess.run(["openssl", "ts", "-reply", "-config", os.path.join(work, "tsa.cnf"),
                                       "-queryfile", query_file, "-out", reply_file],
                                      cwd=work, capture_output=True)
                if made.returncode != 0:
                    self.send_error(500, made.stderr.decode(errors="replace")[:200])
                    return
                with open(reply_file, "rb") as reply:
                    body = reply.read()
            self.send_response(200)
            self.send_header("Content-Type", "application/timestamp-reply")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, format, *args):
            sys.stderr.write("timestamp-server: " + format % args + "\n")

    return TimeStampHandler


def never_answer(listener, held):
    while True:
        connection, _ = listener.accept()
        held.append(connection)  # kept open, never read or written


def main(work, ports_file, lifetime):
    server = http.server.ThreadingHTTPServer((LOOPBACK, 0), handler_for(work))
    server.daemon_threads = True
    silent = socket.socket()
    silent.bind((LOOPBACK, 0))
    silent.listen()
    closed = socket.socket()
    closed.bind((LOOPBACK, 0))
    closed_port = closed.getsockname()[1]
    closed.close()
    held = []
    threading.Thread(target=server.serve_forever, daemon=True).start()
    threading.Thread(target=never_answer, args=(silent, held), daemon=True).start()
    with open(ports_file + ".part", "w") as out:
        out.write("%d\n%d\n%d\n" % (server.server_address[1], silent.getsockname()[1], closed_port))
    os.replace(ports_file + ".part", ports_file)
    time.sleep(lifetime)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], float(sys.argv[3]))
