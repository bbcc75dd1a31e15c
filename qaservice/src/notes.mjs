// A second MCP provider at /notes-mcp, standing for another service a person connects: a harmless tool (list_notes),
// one that changes something (add_note) and one that charges (buy_sticker, which takes confirm: true to pay), tools
// whose names a chat client must shorten or tell apart (archive_every_note_..., files.list and files_list), and an
// account library of its own (list_media, get_account: tools/library.mjs).
// Its state goes back to empty on /__reset; GET /__notes shows it.
import { z } from 'zod';

import { featureControlRoute } from './control.mjs';
import { registerMediaTools } from './tools/library.mjs';

export const NOTES_PATH = '/notes-mcp';
export const NOTES_INFO = { name: 'Notes (local)', version: '1.0.0' };

const notes = { items: [], charges: 0 };

function text(value) {
  return { content: [{ type: 'text', text: JSON.stringify(value) }] };
}

export function registerNoteTools(server, { state }) {
  if (!state.notesResetHooked) {
    state.notesResetHooked = true;
    state.onReset(() => {
      notes.items = [];
      notes.charges = 0;
    });
  }
  registerMediaTools(server, { state });
  server.registerTool('list_notes', { description: 'Lists the notes.', inputSchema: {} }, async () => text({ notes: notes.items }));
  server.registerTool(
    'add_note',
    { description: 'Adds a note.', inputSchema: { text: z.string() } },
    async ({ text: note }) => {
      notes.items.push(note);
      return text({ added: true, count: notes.items.length });
    },
  );
  // Names a chat model cannot take as they are: one too long for a local tool name, and two that read the same
  // once made into one ("files.list" and "files_list").
  server.registerTool(
    'archive_every_note_older_than_a_number_of_days_into_the_named_folder',
    { description: 'Moves old notes into a folder.', inputSchema: { days: z.number(), folder: z.string() } },
    async ({ days, folder }) => text({ archived: 0, days, folder }),
  );
  server.registerTool('files.list', { description: 'Lists the files of the notes.', inputSchema: {} },
    async () => text({ files: [] }));
  server.registerTool('files_list', { description: 'Lists the files of the notes, the older way.', inputSchema: {} },
    async () => text({ files: [] }));
  server.registerTool(
    'buy_sticker',
    { description: 'Buys a sticker pack; confirm true pays.', inputSchema: { pack: z.string(), confirm: z.boolean().optional() } },
    async ({ pack, confirm }) => {
      if (confirm !== true) return text({ price: 3, currency: 'usd', confirm_required: true });
      notes.charges += 1;
      return text({ bought: pack });
    },
  );
}

export function notesRoutes() {
  return featureControlRoute('/__notes', { show: () => notes, apply: () => {} });
}
