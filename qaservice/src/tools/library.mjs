// list_generations: the account's library as the program's built-in configuration reads it (its listTool): items
// under "items", a cursor "after-<n>" in next_cursor, has_more, total_count and the account, newest first, pages of
// `limit` (default 50), narrowed by `kind` when given. Empty until the seed fills it (setGenerations); emptied on
// reset.
//
// list_library: the person's earlier creations, one page at a time, in the shape a managed provider answers with
// (a JSON text under "data": items, next_cursor, has_more, total_count, and the account). The cursor is opaque to the
// client; an unknown one is answered as a tool error.
import { z } from 'zod';

import { currentAccount } from './workspace.mjs';

export const LIBRARY_ITEMS = [
  { id: 'lib-1', kind: 'image', title: 'Harbour at dawn', url: 'https://media.example/lib-1.png', created_at: '2026-01-01T10:00:00Z' },
  { id: 'lib-2', kind: 'video', title: 'Night drive', url: 'https://media.example/lib-2.mp4', created_at: '2026-01-02T10:00:00Z' },
  { id: 'lib-3', kind: 'audio', title: 'Rain loop', url: 'https://media.example/lib-3.mp3', created_at: '2026-01-03T10:00:00Z' },
  { id: 'lib-4', kind: 'image', title: 'Red door', url: 'https://media.example/lib-4.png', created_at: '2026-01-04T10:00:00Z' },
  { id: 'lib-5', kind: 'video', title: 'Waves', url: 'https://media.example/lib-5.mp4', created_at: '2026-01-05T10:00:00Z' },
];

const DEFAULT_LIMIT = 2;

function cursorFor(offset) {
  return `after-${offset}`;
}

function offsetOf(cursor) {
  if (cursor === undefined) return 0;
  const match = /^after-(\d+)$/.exec(cursor);
  if (!match) return undefined;
  const offset = Number(match[1]);
  return offset <= LIBRARY_ITEMS.length ? offset : undefined;
}

const GENERATIONS_LIMIT = 50;
let generations = [];

export function setGenerations(items) {
  generations = items.map((item) => ({ ...item }));
}

export function register(server, { state }) {
  if (!state.libraryResetHooked) {
    state.libraryResetHooked = true;
    state.onReset(() => setGenerations([]));
  }

  server.registerTool(
    'list_generations',
    {
      description: "The account's generated media, newest first, a page at a time; pass next_cursor for the next page.",
      inputSchema: {
        cursor: z.string().optional(),
        limit: z.number().int().min(1).max(100).optional(),
        kind: z.string().optional(),
      },
    },
    async ({ cursor, limit = GENERATIONS_LIMIT, kind }) => {
      const listed = kind === undefined ? generations : generations.filter((item) => item.kind === kind);
      const match = cursor === undefined ? ['', '0'] : /^after-(\d+)$/.exec(cursor);
      const offset = match ? Number(match[1]) : NaN;
      if (!(offset <= listed.length)) {
        return { content: [{ type: 'text', text: `Unknown cursor: ${cursor}` }], isError: true };
      }
      const items = listed.slice(offset, offset + limit);
      const end = offset + items.length;
      const page = {
        items,
        next_cursor: end < listed.length ? cursorFor(end) : null,
        has_more: end < listed.length,
        total_count: listed.length,
        account: currentAccount(),
      };
      return { content: [{ type: 'text', text: JSON.stringify(page) }] };
    },
  );

  server.registerTool(
    'list_library',
    {
      description: 'Lists the account library a page at a time; pass the returned next_cursor for the next page.',
      inputSchema: {
        cursor: z.string().optional(),
        limit: z.number().int().min(1).max(100).optional(),
        kind: z.string().optional(),
      },
    },
    async ({ cursor, limit }) => {
      const offset = offsetOf(cursor);
      if (offset === undefined) {
        return { content: [{ type: 'text', text: `Unknown cursor: ${cursor}` }], isError: true };
      }
      const size = limit ?? DEFAULT_LIMIT;
      const items = LIBRARY_ITEMS.slice(offset, offset + size);
      const end = offset + items.length;
      const hasMore = end < LIBRARY_ITEMS.length;
      const page = {
        data: {
          items,
          next_cursor: hasMore ? cursorFor(end) : null,
          has_more: hasMore,
          total_count: LIBRARY_ITEMS.length,
        },
        account: { id: 'acct-1', email: 'person@example.com' },
      };
      return { content: [{ type: 'text', text: JSON.stringify(page) }] };
    },
  );
}
