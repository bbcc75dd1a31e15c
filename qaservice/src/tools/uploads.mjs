// upload_reference: takes one reference file as Base64 or as a data URI, with its file name and MIME type, and
// answers a hosted link and an id (in a JSON text, as the service does). Uploads are counted since the last reset;
// the knob failUploadsFrom makes that upload and every later one answer a tool error.
import { randomUUID } from 'node:crypto';

import { z } from 'zod';

import { defineKnob, isIntegerIn } from '../state.mjs';

defineKnob('failUploadsFrom', {
  defaultValue: 0,
  check: isIntegerIn(0, 1000),
  description: 'upload_reference answers a tool error for this upload (counted from 1 since the reset) and every later one; 0 never',
});

const DATA_URI = /^data:([^;,]+);base64,(.*)$/s;

function decodedLength(base64) {
  return Buffer.from(base64, 'base64').length;
}

export function register(server, { state }) {
  if (!state.uploads) {
    state.uploads = [];
    state.onReset(() => {
      state.uploads = [];
    });
  }
  server.registerTool(
    'upload_reference',
    {
      description: 'Uploads a reference file for a generation and returns its hosted link.',
      inputSchema: {
        file_base64: z.string().optional().describe('The file as standard Base64'),
        data_uri: z.string().optional().describe('The file as a data URI'),
        file_name: z.string().optional(),
        mime_type: z.string().optional(),
      },
    },
    async ({ file_base64: base64, data_uri: dataURI, file_name: fileName, mime_type: mimeType }) => {
      const number = state.uploads.length + 1;
      const failFrom = state.knobs.failUploadsFrom;
      if (failFrom > 0 && number >= failFrom) {
        state.uploads.push({ fileName, failed: true });
        return { isError: true, content: [{ type: 'text', text: `Upload ${number} was refused by the scenario.` }] };
      }
      let bytes;
      if (base64 !== undefined) bytes = decodedLength(base64);
      else if (dataURI !== undefined && DATA_URI.test(dataURI)) bytes = decodedLength(DATA_URI.exec(dataURI)[2]);
      else return { isError: true, content: [{ type: 'text', text: 'Send the file as file_base64 or data_uri.' }] };
      const id = `upl-${randomUUID()}`;
      const extension = /\.([A-Za-z0-9]+)$/.exec(fileName ?? '')?.[1] ?? 'bin';
      const url = `https://media.vemaris.test/uploads/${id}.${extension}`;
      state.uploads.push({ id, fileName, mimeType, bytes });
      return { content: [{ type: 'text', text: JSON.stringify({ url, upload_id: id, bytes, mime_type: mimeType ?? null }) }] };
    },
  );
}
