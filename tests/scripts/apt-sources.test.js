// The mirror that the clean-root checks hand to debootstrap, read from apt
// source files of both forms.
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { runFunction } from "./bash.js";

const DEBIAN_822 = `Types: deb
# http://snapshot.debian.org/archive/debian/20250520T000000Z
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
`;

const NONE = /^this machine's apt sources name no mirror of bookworm main for debootstrap\n$/;

const cases = [
  { what: "a deb822 stanza among others, a comment inside it", files: { "debian.sources": DEBIAN_822 }, mirror: "http://deb.debian.org/debian" },
  {
    what: "a one-line entry with options, after a source-only one",
    files: { "sources.list": "deb-src http://src.example/debian bookworm main\ndeb [arch=amd64 signed-by=/k.gpg] https://mirror.example/debian bookworm contrib main\n" },
    mirror: "https://mirror.example/debian",
  },
  { what: "the stable alias, one-line", files: { "sources.list": "deb http://mirror.example/debian stable main\n" }, mirror: "http://mirror.example/debian" },
  {
    what: "the stable alias, deb822, its URIs on a continuation line",
    files: { "debian.sources": "Types: deb\nURIs:\n http://mirror.example/debian\nSuites: stable\nComponents: main contrib\n" },
    mirror: "http://mirror.example/debian",
  },
  {
    what: "a stanza with Enabled: no is passed over",
    files: { "a.sources": "Enabled: no\nTypes: deb\nURIs: http://off.example/debian\nSuites: bookworm\nComponents: main\n", "b.list": "deb file:///srv/mirror bookworm main\n" },
    mirror: "file:///srv/mirror",
  },
  {
    what: "an apt-only URI is passed over for a later one",
    files: { "a.sources": "Types: deb\nURIs: mirror+file:/etc/apt/mirrors/debian.list\nSuites: bookworm\nComponents: main\n", "b.list": "deb http://mirror.example/debian bookworm main\n" },
    mirror: "http://mirror.example/debian",
  },
  {
    what: "only URIs that debootstrap cannot fetch from",
    files: { "a.sources": "Types: deb\nURIs: mirror+file:/etc/apt/mirrors/debian.list\nSuites: bookworm\nComponents: main\n", "b.list": "deb cdrom:[Debian GNU/Linux 12.5.0 _Bookworm_]/ bookworm contrib main\ndeb file://host/srv/mirror bookworm main\n" },
    refused: /^this machine's apt sources name bookworm main only at mirror\+file:\/etc\/apt\/mirrors\/debian\.list, cdrom:\[Debian GNU\/Linux 12\.5\.0 _Bookworm_\]\/, file:\/\/host\/srv\/mirror, from which debootstrap cannot fetch \(it takes http:\/\/, https:\/\/, ftp:\/\/, ssh:\/\/ and file:\/ URIs\)\n$/,
  },
  { what: "another suite only", files: { "sources.list": "deb http://mirror.example/debian trixie main\n" }, refused: NONE },
  { what: "bookworm without main", files: { "sources.list": "deb http://mirror.example/debian bookworm contrib non-free\n" }, refused: NONE },
  { what: "no source files", files: {}, refused: NONE },
];

for (const { what, files, mirror, refused } of cases) {
  test(what, async (t) => {
    const folder = await mkdtemp(join(tmpdir(), "apt-sources-"));
    t.after(() => rm(folder, { recursive: true, force: true }));
    const paths = [];
    for (const [name, text] of Object.entries(files)) {
      paths.push(join(folder, name));
      await writeFile(paths.at(-1), text);
    }
    const { code, stdout } = await runFunction("apt-sources.bash", "bookworm_mirror", ...paths);
    if (mirror) {
      assert.deepEqual({ code, stdout }, { code: 0, stdout: `${mirror}\n` });
    } else {
      assert.equal(code, 1);
      assert.match(stdout, refused);
    }
  });
}
