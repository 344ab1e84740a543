// A loopback HTTPS server that plays the LINE Messaging API for the window
// tests. Its certificate comes from a CA that `openssl` makes afresh in a
// temporary folder, so the client under test trusts nothing but this server.
import { execFile } from "node:child_process";
import { randomBytes } from "node:crypto";
import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { createServer } from "node:https";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";

const run = promisify(execFile);

export const API_HOST = "api.line.me";
export const API_DATA_HOST = "api-data.line.me";

/** Writes ca.pem, server.pem and server.key for the two LINE hosts into `folder`. */
async function makeCertificates(folder) {
  const file = (name) => join(folder, name);
  const key = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"];
  await run("openssl", [
    "req", "-x509", ...key, "-keyout", file("ca.key"), "-out", file("ca.pem"), "-days", "2",
    "-subj", "/CN=Window test CA",
    "-addext", "basicConstraints=critical,CA:TRUE",
    "-addext", "keyUsage=critical,keyCertSign,cRLSign",
  ]);
  await run("openssl", [
    "req", "-new", ...key, "-keyout", file("server.key"), "-out", file("server.csr"), "-subj", `/CN=${API_HOST}`,
  ]);
  await writeFile(
    file("server.ext"),
    [
      "basicConstraints=critical,CA:FALSE",
      "keyUsage=critical,digitalSignature",
      "extendedKeyUsage=serverAuth",
      `subjectAltName=DNS:${API_HOST},DNS:${API_DATA_HOST}`,
      "",
    ].join("\n"),
  );
  await run("openssl", [
    "x509", "-req", "-in", file("server.csr"), "-CA", file("ca.pem"), "-CAkey", file("ca.key"),
    "-set_serial", "1", "-days", "2", "-extfile", file("server.ext"), "-out", file("server.pem"),
  ]);
}

function readBody(req) {
  return new Promise((resolve, reject) => {
    const parts = [];
    req.on("data", (part) => parts.push(part));
    req.on("end", () => resolve(Buffer.concat(parts)));
    req.on("error", reject);
  });
}

const UPLOAD_PATH = /^\/v2\/bot\/richmenu\/([^/]+)\/content$/;

/**
 * Starts the server on 127.0.0.1 with a free port. It creates rich menus
 * (answering a fresh ID) and takes their images (only for IDs it gave out);
 * anything else is answered 404. With `createsBeforeSilence` it creates that
 * many menus and then holds every further create unanswered, its connection
 * open, until the test calls answerHeldCreates(). Every request is kept in
 * `requests`, with the host it was addressed to, its body as bytes and the
 * answer's text.
 *
 * Gives { port, caFile, requests, answerHeldCreates, close }.
 */
export async function startLineServer({ createsBeforeSilence = Infinity } = {}) {
  const folder = await mkdtemp(join(tmpdir(), "line-server-"));
  try {
    await makeCertificates(folder);
    const [cert, key] = await Promise.all([readFile(join(folder, "server.pem")), readFile(join(folder, "server.key"))]);
    const requests = [];
    const menuIds = new Set();
    const heldCreates = [];
    const createMenu = (reply) => {
      const richMenuId = `richmenu-${randomBytes(16).toString("hex")}`;
      menuIds.add(richMenuId);
      reply(200, { richMenuId });
    };

    const server = createServer({ cert, key }, async (req, res) => {
      const body = await readBody(req);
      const host = req.headers.host;
      const received = { method: req.method, host, path: req.url, headers: req.headers, body, answer: "" };
      requests.push(received);
      const reply = (status, value) => {
        received.answer = JSON.stringify(value);
        res.writeHead(status, { "content-type": "application/json" });
        res.end(received.answer);
      };
      if (req.method === "POST" && host === API_HOST && req.url === "/v2/bot/richmenu") {
        if (menuIds.size >= createsBeforeSilence) return heldCreates.push(reply);
        return createMenu(reply);
      }
      const upload = req.method === "POST" && host === API_DATA_HOST && UPLOAD_PATH.exec(req.url);
      if (upload && menuIds.has(upload[1])) return reply(200, {});
      return reply(404, { message: "Not found" });
    });
    await new Promise((resolve, reject) => {
      server.once("error", reject);
      server.listen(0, "127.0.0.1", resolve);
    });

    return {
      port: server.address().port,
      caFile: join(folder, "ca.pem"),
      requests,
      /** Creates the menus of the creates held so far and answers them. */
      answerHeldCreates() {
        heldCreates.splice(0).forEach(createMenu);
      },
      async close() {
        server.closeAllConnections();
        await new Promise((resolve) => server.close(resolve));
        await rm(folder, { recursive: true, force: true });
      },
    };
  } catch (error) {
    await rm(folder, { recursive: true, force: true });
    throw error;
  }
}
