// PNG fixtures made in memory, with no browser: valid files of a chosen size
// in pixels and, when asked, in bytes.
import { deflateSync } from "node:zlib";

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, "ascii");
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

/**
 * A valid PNG of one colour. `totalBytes` pads the file to exactly
 * that size with an ancillary chunk, which decoders skip.
 */
export function makePng(width, height, { rgb = [40, 160, 120], totalBytes } = {}) {
  // one bit per pixel from a one-colour palette: decodes far faster than RGB
  const row = Buffer.alloc(1 + Math.ceil(width / 8));
  const raw = Buffer.concat(Array.from({ length: height }, () => row));
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr.set([1, 3, 0, 0, 0], 8);
  const parts = [
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", ihdr),
    chunk("PLTE", Buffer.from(rgb)),
    chunk("IDAT", deflateSync(raw, { level: 9 })),
  ];
  const iend = chunk("IEND", Buffer.alloc(0));
  if (totalBytes !== undefined) {
    const used = parts.reduce((n, p) => n + p.length, 0) + iend.length;
    const padding = totalBytes - used - 12;
    if (padding < 0) throw new Error(`PNG needs at least ${used + 12} bytes`);
    parts.push(chunk("pdDg", Buffer.alloc(padding)));
  }
  parts.push(iend);
  return Buffer.concat(parts);
}
