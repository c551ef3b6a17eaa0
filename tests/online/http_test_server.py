#!/usr/bin/env python3
"""A small HTTP server for the online tests, bound to 127.0.0.1.

Serves the files of a folder (argv[1]), on the port argv[2] when given, (a path ending in "/" serves its
"index" file) and a few special paths:
  /status/<code>        answers with that status and a short body
  /close-early          promises 1000 bytes, sends 10 and closes the connection
  /hang                 accepts the request and answers nothing for 30 seconds
  /slow-body            sends headers and 5 bytes, then stays silent for 30 seconds
  /redirect?to=<path>   302 to <path>
  /pause?ms=<n>&path=<path>  says nothing for n milliseconds, then serves <path>
  /echo-headers         the request headers as the body
Every request line is appended to <folder>/requests.log (path and Cookie header).
Prints the chosen port on its first line, then serves until killed.
"""
import http.server
import mimetypes
import os
import sys
import time
import urllib.parse

ROOT = sys.argv[1]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def _log(self):
        with open(os.path.join(ROOT, "requests.log"), "a", encoding="utf-8") as f:
            f.write("%s\tcookie=%s\n" % (self.path, self.headers.get("Cookie", "")))

    def _send(self, code, body, ctype="application/octet-stream"):
        self.send_response(code)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self._log()
        url = urllib.parse.urlparse(self.path)
        path = url.path
        if path.startswith("/status/"):
            code = int(path[len("/status/"):])
            self._send(code, b"status page")
        elif path == "/close-early":
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(b"0123456789")
            self.wfile.flush()
            self.close_connection = True
        elif path == "/hang":
            time.sleep(30)
        elif path == "/slow-body":
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.write(b"start")
            self.wfile.flush()
            time.sleep(30)
        elif path == "/redirect":
            target = urllib.parse.parse_qs(url.query)["to"][0]
            self.send_response(302)
            self.send_header("Location", target)
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif path == "/pause":
            query = urllib.parse.parse_qs(url.query)
            time.sleep(int(query["ms"][0]) / 1000)
            self._serve_file(query["path"][0])
        elif path == "/echo-headers":
            text = "".join("%s: %s\n" % (k, v) for k, v in self.headers.items())
            self._send(200, text.encode("utf-8"), "text/plain")
        else:
            self._serve_file(urllib.parse.unquote(path))

    def _serve_file(self, path):
        local = os.path.normpath(os.path.join(ROOT, path.lstrip("/")))
        if path.endswith("/"):
            local = os.path.join(local, "index")
        if not local.startswith(os.path.abspath(ROOT)) or not os.path.isfile(local):
            self._send(404, b"not found", "text/plain")
            return
        ctype = mimetypes.guess_type(local)[0] or "application/octet-stream"
        with open(local, "rb") as f:
            self._send(200, f.read(), ctype)


def main():
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
