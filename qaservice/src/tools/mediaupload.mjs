// The workspace's media uploads: prepare_media_upload hands out an upload slot on the stand-in's own https listener,
// the slot takes the file with one PUT (streamed: only its length, SHA-256, headers and a PNG's size are kept), and upload_media
// takes a picture inline as Base64. Steered and read through POST/GET /__uploads (loopback only); back to defaults
// on /__reset.
//
//   POST /__uploads  each member optional: {"status": 200..599, "redirect": "none"|"same-origin"|"other-origin",
//                    "slotScheme": "https"|"http" (by default the seed's media scheme), "contentType": text|null (null leaves "content_type" out),
//                    "headers": {name: any} (the slot's "upload_headers"), "inlineWithoutID": bool,
//                    "putDelayMs": n (the slot answers that long after the body arrived)}
//   GET  /__uploads  {"slots": [...], "received": [{slot, method, path, headers, bytes, sha256, png}], "inline": [...]}
//                    ("png": {width, height} from the header of a PNG body, else null)
import { createHash, randomUUID } from 'node:crypto';

import { setTimeout as sleep } from 'node:timers/promises';

import express from 'express';
import { z } from 'zod';

import { featureControlRoute, SteeringRefusal } from '../control.mjs';

const SLOT_PATH = '/upload/slots/';
const PNG_SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

const uploads = {};

function resetUploads() {
  uploads.slots = [];
  uploads.received = [];
  uploads.inline = [];
  uploads.status = 200;
  uploads.redirect = 'none';
  // undefined: the scheme the seed links its media with (plain http where the program runs without the test CA).
  uploads.slotScheme = undefined;
  // undefined: the slot names the file's own type; null: no "content_type" at all.
  uploads.contentType = undefined;
  uploads.headers = {};
  uploads.inlineWithoutID = false;
  // The slot answers this long after the body has arrived.
  uploads.putDelayMs = 0;
}
resetUploads();

function text(value) {
  return { content: [{ type: 'text', text: JSON.stringify(value) }] };
}

function errorResult(code, detail) {
  return { content: [{ type: 'text', text: JSON.stringify({ error: code, detail }) }], isError: true };
}

function bases(state) {
  const info = state.describe?.() ?? {};
  return { https: info.httpsBase ?? 'https://127.0.0.1', http: info.httpBase ?? 'http://127.0.0.1' };
}

export function register(server, { state }) {
  if (!state.mediaUploadResetHooked) {
    state.mediaUploadResetHooked = true;
    state.onReset(resetUploads);
  }

  server.registerTool(
    'prepare_media_upload',
    {
      description: 'Reserves a place for one media file and answers where to PUT it and where it will be served.',
      inputSchema: { filename: z.string(), mime_type: z.string(), file_size: z.number().int().min(1) },
    },
    async ({ filename, mime_type, file_size }) => {
      const id = randomUUID();
      uploads.slots.push({ id, filename, mime_type, file_size });
      const base = bases(state);
      const seededHttp = /^http:/i.test(state.describe?.()?.seedMediaBase ?? '');
      const scheme = uploads.slotScheme ?? (seededHttp ? 'http' : 'https');
      const uploadBase = scheme === 'http' ? base.http : base.https;
      const slot = {
        upload_url: `${uploadBase}${SLOT_PATH}${id}`,
        media_url: `https://media.vemaris.test/uploads/${id}/${encodeURIComponent(filename)}`,
        upload_headers: uploads.headers,
      };
      if (uploads.contentType === undefined) slot.content_type = mime_type;
      else if (uploads.contentType !== null) slot.content_type = uploads.contentType;
      return text(slot);
    },
  );

  server.registerTool(
    'upload_media',
    {
      description: 'Takes one picture inline (standard Base64) and answers its image id and address.',
      inputSchema: { filename: z.string(), mime_type: z.string(), file_base64: z.string() },
    },
    async ({ filename, mime_type, file_base64 }) => {
      const bytes = Buffer.from(file_base64, 'base64');
      if (bytes.length === 0) return errorResult('EMPTY_FILE', 'The picture is empty.');
      const id = `img-${uploads.inline.length + 1}`;
      uploads.inline.push({ id, filename, mime_type, bytes: bytes.length, sha256: createHash('sha256').update(bytes).digest('hex') });
      const url = `https://media.vemaris.test/images/${id}.jpg`;
      const answer = { image_url: url, url };
      if (!uploads.inlineWithoutID) answer.uploaded_image_id = id;
      return text(answer);
    },
  );
}

// The slot's PUT target. Mounted before the body reader: the file streams through a hash, never into memory.
export function uploadSlotRoute(state) {
  const router = express.Router();
  router.put(`${SLOT_PATH}:id`, (req, res) => {
    const hash = createHash('sha256');
    let bytes = 0;
    // The first 24 bytes: a PNG's signature and its header chunk's width and height.
    let head = Buffer.alloc(0);
    req.on('data', (chunk) => {
      bytes += chunk.length;
      hash.update(chunk);
      if (head.length < 24) head = Buffer.concat([head, chunk.subarray(0, 24 - head.length)]);
    });
    req.on('end', async () => {
      const headers = [];
      for (let index = 0; index + 1 < req.rawHeaders.length; index += 2) headers.push([req.rawHeaders[index], req.rawHeaders[index + 1]]);
      const moved = req.query.moved === '1';
      const png = head.length === 24 && head.subarray(0, 8).equals(PNG_SIGNATURE)
        ? { width: head.readUInt32BE(16), height: head.readUInt32BE(20) }
        : null;
      uploads.received.push({ slot: req.params.id, method: req.method, path: req.originalUrl, headers, bytes, sha256: hash.digest('hex'), png });
      if (uploads.putDelayMs > 0) await sleep(uploads.putDelayMs);
      if (!uploads.slots.some((slot) => slot.id === req.params.id)) {
        res.status(404).json({ error: 'no_such_slot' });
        return;
      }
      if (uploads.redirect === 'same-origin' && !moved) {
        res.status(307).set('Location', `${SLOT_PATH}${req.params.id}?moved=1`).end();
        return;
      }
      if (uploads.redirect === 'other-origin') {
        res.status(307).set('Location', `${bases(state).http}${SLOT_PATH}${req.params.id}?moved=1`).end();
        return;
      }
      res.status(uploads.status).json({ ok: uploads.status < 300, bytes });
    });
  });
  return router;
}

export function uploadRoutes() {
  return featureControlRoute('/__uploads', {
    show: () => ({ slots: uploads.slots, received: uploads.received, inline: uploads.inline }),
    apply: (body) => {
      if (body.status !== undefined) {
        if (!Number.isInteger(body.status) || body.status < 200 || body.status > 599)
          throw new SteeringRefusal('status must be a status code');
        uploads.status = body.status;
      }
      if (body.redirect !== undefined) {
        if (!['none', 'same-origin', 'other-origin'].includes(body.redirect)) throw new SteeringRefusal('bad redirect');
        uploads.redirect = body.redirect;
      }
      if (body.slotScheme === 'https' || body.slotScheme === 'http') uploads.slotScheme = body.slotScheme;
      if (body.contentType === null || typeof body.contentType === 'string') uploads.contentType = body.contentType;
      if (body.headers !== undefined) {
        if (body.headers === null || typeof body.headers !== 'object' || Array.isArray(body.headers))
          throw new SteeringRefusal('headers must be an object');
        uploads.headers = body.headers;
      }
      if (typeof body.inlineWithoutID === 'boolean') uploads.inlineWithoutID = body.inlineWithoutID;
      if (Number.isInteger(body.putDelayMs) && body.putDelayMs >= 0 && body.putDelayMs <= 60000)
        uploads.putDelayMs = body.putDelayMs;
    },
  });
}
