#!/usr/bin/python3
"""The reference installer of the transfer benchmark: what a short script
does to install or update a release, for the installer to be measured
against.

    reference_install.py PORT RELEASE_PATH DEST [THREADS]

Fetches RELEASE_PATH + "directory.txt.zip" from the HTTP server on
127.0.0.1:PORT (asked in proxy form, as the installer's proxy setting
does), reads the current version of every file for Linux, hashes the files
DEST already holds, deletes the removed ones, and downloads every archive
whose file is missing or different: THREADS threads (default 4), each with
one kept-alive HTTP/1.1 connection, unzip and MD5 in process, each file
written under a temporary name and renamed into place once its MD5 is the
listed one. Prints "seconds=S fetched=N deleted=D". Standard library only.
"""
import concurrent.futures
import hashlib
import http.client
import io
import os
import sys
import threading
import time
import urllib.parse
import zipfile

PLATFORMS = {0, 3, 6}  # every platform, Linux, Linux plug-ins


class Fetcher(threading.local):
    """One kept-alive connection per thread."""

    def __init__(self, port):
        self.conn = http.client.HTTPConnection("127.0.0.1", port, timeout=60)

    def get(self, path):
        url = "http://bench.invalid" + urllib.parse.quote(os.fsencode(path), safe="/")
        for attempt in range(3):
            try:
                self.conn.request("GET", url, headers={"Host": "bench.invalid"})
                response = self.conn.getresponse()
                body = response.read()
                if response.status != 200:
                    raise OSError("HTTP %d for %r" % (response.status, path))
                return body
            except (http.client.HTTPException, ConnectionError):
                self.conn.close()
                if attempt == 2:
                    raise


def read_directory(text):
    """Current versions by full path: (signature, platform)."""
    current, folder = {}, b""
    for line in text.splitlines():
        if line.startswith(b"DIR "):
            folder = line[4:].strip(b" \t\r")
        elif line.startswith(b"FILE "):
            fields = line[5:].rstrip(b"\r").split(None, 6)
            medium, platform, sig, name = int(fields[0]), int(fields[1]), fields[5], fields[6]
            if medium == 0 and platform in PLATFORMS:
                current[folder + name] = (sig.decode(), platform)
    return current


def md5_of(path):
    digest = hashlib.md5()
    try:
        with open(path, "rb") as f:
            for block in iter(lambda: f.read(1 << 20), b""):
                digest.update(block)
    except OSError:
        return None
    return digest.hexdigest()


def local_path(dest, full):
    return os.path.join(dest, full.split(b"/", 1)[1])


def install(fetcher, release, dest, full, sig):
    data = fetcher.get(os.fsdecode(release + full + b".zip"))
    with zipfile.ZipFile(io.BytesIO(data)) as archive:
        member = archive.infolist()[0]
        content = archive.read(member)
    if hashlib.md5(content).hexdigest() != sig:
        raise OSError("MD5 differs for %r" % full)
    target = local_path(dest, full)
    os.makedirs(os.path.dirname(target), exist_ok=True)
    temp = os.path.join(os.path.dirname(target), b".ref-" + os.path.basename(target) + b".part")
    with open(temp, "wb") as out:
        out.write(content)
    os.rename(temp, target)


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit("usage: reference_install.py PORT RELEASE_PATH DEST [THREADS]")
    port, release, dest = int(sys.argv[1]), os.fsencode(sys.argv[2]), os.fsencode(sys.argv[3])
    threads = int(sys.argv[4]) if len(sys.argv) == 5 else 4
    start = time.monotonic()
    fetcher = Fetcher(port)
    with zipfile.ZipFile(io.BytesIO(fetcher.get(os.fsdecode(release + b"directory.txt.zip")))) as z:
        current = read_directory(z.read("directory.txt"))
    with concurrent.futures.ThreadPoolExecutor(threads) as pool:
        paths = list(current)
        have = dict(zip(paths, pool.map(lambda p: md5_of(local_path(dest, p)), paths)))
        deleted = 0
        wanted = []
        for full, (sig, _) in current.items():
            if sig == "GONE":
                if have[full] is not None:
                    os.remove(local_path(dest, full))
                    deleted += 1
            elif have[full] != sig:
                wanted.append((full, sig))
        for done in [pool.submit(install, fetcher, release, dest, f, s) for f, s in wanted]:
            done.result()
    print("seconds=%.3f fetched=%d deleted=%d" % (time.monotonic() - start, len(wanted), deleted))


if __name__ == "__main__":
    main()
