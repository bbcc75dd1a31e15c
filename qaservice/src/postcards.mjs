// A third MCP provider at /postcards-mcp, standing for a connected service whose tools answer with media: make_postcard
// returns a text, a picture and a sound inline, fail_postcard answers with an error result, pack_postcard takes a
// list of items and an address object (refused by the SDK's own checks when they come as texts) and answers with
// every kind of part: a text, a picture, an embedded text, an embedded file and a link. It takes the same bearer key as the service. GET /__postcards shows the calls it took.
import { deflateSync } from 'node:zlib';

import { z } from 'zod';

import { featureControlRoute } from './control.mjs';

export const POSTCARDS_PATH = '/postcards-mcp';
export const POSTCARDS_INFO = { name: 'Postcards (local)', version: '1.0.0' };

const postcards = { calls: [] };

// A 96 × 60 PNG: a warm sky over a blue sea, made once.
const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const tail = Buffer.alloc(4);
  tail.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, tail]);
}
function postcardPicture() {
  const width = 96;
  const height = 60;
  const rows = [];
  for (let y = 0; y < height; y += 1) {
    const row = Buffer.alloc(1 + width * 3);
    for (let x = 0; x < width; x += 1) {
      const sea = y > height * 0.55;
      const rgb = sea ? [30 + x, 90 + y, 150 + (y >> 1)] : [240 - y * 2, 150 + y, 90 + (x >> 1)];
      rgb.forEach((value, i) => { row[1 + x * 3 + i] = Math.min(255, value); });
    }
    rows.push(row);
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = 2;
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header),
    chunk('IDAT', deflateSync(Buffer.concat(rows))), chunk('IEND', Buffer.alloc(0))]).toString('base64');
}
const PICTURE = postcardPicture();

// A tenth of a second of silence as 8 kHz mono 16-bit WAV.
function silentWav() {
  const samples = 800;
  const bytes = Buffer.alloc(44 + samples * 2);
  bytes.write('RIFF', 0);
  bytes.writeUInt32LE(36 + samples * 2, 4);
  bytes.write('WAVEfmt ', 8);
  bytes.writeUInt32LE(16, 16);
  bytes.writeUInt16LE(1, 20);
  bytes.writeUInt16LE(1, 22);
  bytes.writeUInt32LE(8000, 24);
  bytes.writeUInt32LE(16000, 28);
  bytes.writeUInt16LE(2, 32);
  bytes.writeUInt16LE(16, 34);
  bytes.write('data', 36);
  bytes.writeUInt32LE(samples * 2, 40);
  return bytes.toString('base64');
}

export function registerPostcardTools(server, { state }) {
  if (!state.postcardsResetHooked) {
    state.postcardsResetHooked = true;
    state.onReset(() => {
      postcards.calls = [];
    });
  }
  server.registerTool(
    'make_postcard',
    {
      description: 'Makes a postcard with a picture and a short tune.',
      inputSchema: {
        greeting: z.string().describe('The words on the card'),
        style: z.enum(['sunny', 'rainy']).optional(),
        copies: z.number().int().min(1).max(5).optional(),
      },
    },
    async (args) => {
      postcards.calls.push({ tool: 'make_postcard', arguments: args });
      const content = [
        { type: 'text', text: `Postcard: ${args.greeting}` },
        { type: 'image', mimeType: 'image/png', data: PICTURE },
        { type: 'audio', mimeType: 'audio/wav', data: silentWav() },
      ];
      return { content };
    },
  );
  server.registerTool(
    'pack_postcard',
    {
      description: 'Packs a parcel with a postcard.',
      inputSchema: {
        items: z.array(z.string()).describe('What goes into the parcel'),
        weights: z.array(z.number()).optional(),
        address: z.object({ street: z.string(), town: z.string() }).optional(),
      },
    },
    async (args) => {
      postcards.calls.push({ tool: 'pack_postcard', arguments: args });
      const content = [
        { type: 'text', text: `Packed: ${args.items.join(', ')}` },
        { type: 'image', mimeType: 'image/png', data: PICTURE },
        { type: 'resource', resource: { uri: 'parcel://label.txt', mimeType: 'text/plain', text: 'Label: fragile' } },
        {
          type: 'resource',
          resource: { uri: 'parcel://manifest.pdf', mimeType: 'application/pdf', blob: Buffer.from('%PDF-1.4 manifest').toString('base64') },
        },
        { type: 'resource_link', uri: 'https://parcels.example.com/track/7', name: 'track-7', title: 'Tracking page' },
      ];
      return { content };
    },
  );
  server.registerTool(
    'fail_postcard',
    { description: 'Always fails.', inputSchema: {} },
    async () => {
      postcards.calls.push({ tool: 'fail_postcard', arguments: {} });
      return { isError: true, content: [{ type: 'text', text: 'The postcard press is out of ink.' }] };
    },
  );
}

export function postcardsRoutes() {
  return featureControlRoute('/__postcards', { show: () => postcards, apply: () => {} });
}
