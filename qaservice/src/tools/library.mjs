// list_generations: the account's library as the program's built-in configuration reads it (its listTool): items
// under "items", a cursor "after-<n>" in next_cursor, has_more, total_count and the account, newest first, pages of
// `limit` (default 50), narrowed by `kind` when given ("all": not narrowed). Empty until the seed fills it (setGenerations) or a test puts
// its own items there (POST /__library {"items": [...]}, the seed's item shape; GET shows them); emptied on reset.
//
// list_library: the person's earlier creations, one page at a time, in the shape a managed provider answers with
// (a JSON text under "data": items, next_cursor, has_more, total_count, and the account). The cursor is opaque to the
// client; an unknown one is answered as a tool error.
//
// The second provider (/notes-mcp, see notes.mjs) publishes a library too, in a shape of its own: list_media (three
// items under "media", pages of `limit` (default 2) behind the cursor "page-<n>" in "next", "more", "count") and
// get_account (the account under "owner": user_id, email, display_name).
//
// Knobs for the library's faults: libraryHiddenTools (sessions opened afterwards do not list these library
// tools), libraryFailingPages and libraryFailingProfiles (these tools answer with a tool error),
// libraryMoreWithoutCursor (every list page says has_more without naming a cursor).
import { z } from 'zod';

import { featureControlRoute, SteeringRefusal } from '../control.mjs';
import { defineKnob, isBoolean } from '../state.mjs';
import { currentAccount } from './workspace.mjs';

const isToolNameList = (value) => Array.isArray(value) && value.every((name) => typeof name === 'string');

defineKnob('libraryHiddenTools', {
  defaultValue: [],
  check: isToolNameList,
  description: 'library tools (list_library, list_generations, list_media, get_account) that sessions opened afterwards do not list',
});
defineKnob('libraryFailingPages', {
  defaultValue: [],
  check: isToolNameList,
  description: 'library list tools (list_library, list_generations, list_media) that answer with a tool error',
});
defineKnob('libraryFailingProfiles', {
  defaultValue: [],
  check: isToolNameList,
  description: 'library profile tools (get_account) that answer with a tool error',
});
defineKnob('libraryMoreWithoutCursor', {
  defaultValue: false,
  check: isBoolean,
  description: 'every library list page says that more follow (has_more) without naming a cursor',
});

export const PAGE_FAILURE_TEXT = 'The library is not available right now.';
export const PROFILE_FAILURE_TEXT = 'The account could not be read.';

function failure(text) {
  return { content: [{ type: 'text', text }], isError: true };
}

// Registers a library tool unless the session was opened while it was hidden.
function registerLibraryTool(server, state, name, definition, handler) {
  if (state.knobs.libraryHiddenTools.includes(name)) return;
  server.registerTool(name, definition, handler);
}

// What a list tool answers instead of its page while a knob says so.
function pageFault(state, name) {
  return state.knobs.libraryFailingPages.includes(name) ? failure(PAGE_FAILURE_TEXT) : null;
}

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

// GET /__library: the items list_generations serves. POST {items} replaces them (objects with at least an id).
export function libraryRoutes() {
  return featureControlRoute('/__library', {
    show: () => ({ items: generations }),
    apply: (body) => {
      const unknown = Object.keys(body).find((key) => key !== 'items');
      if (unknown !== undefined) throw new SteeringRefusal(`unknown member ${unknown}`);
      const { items } = body;
      if (!Array.isArray(items) || !items.every((item) => item !== null && typeof item === 'object' && typeof item.id === 'string')) {
        throw new SteeringRefusal('items must be an array of objects with an id');
      }
      setGenerations(items);
      return { items: generations.length };
    },
  });
}

export function register(server, { state }) {
  if (!state.libraryResetHooked) {
    state.libraryResetHooked = true;
    state.onReset(() => setGenerations([]));
  }

  registerLibraryTool(
    server,
    state,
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
      const fault = pageFault(state, 'list_generations');
      if (fault) return fault;
      // "all" is what the program's configuration sends for the whole library.
      const listed = kind === undefined || kind === 'all' ? generations : generations.filter((item) => item.kind === kind);
      const match = cursor === undefined ? ['', '0'] : /^after-(\d+)$/.exec(cursor);
      const offset = match ? Number(match[1]) : NaN;
      if (!(offset <= listed.length)) {
        return { content: [{ type: 'text', text: `Unknown cursor: ${cursor}` }], isError: true };
      }
      const items = listed.slice(offset, offset + limit);
      const end = offset + items.length;
      const more = end < listed.length;
      const page = {
        items,
        next_cursor: more && !state.knobs.libraryMoreWithoutCursor ? cursorFor(end) : null,
        has_more: more || state.knobs.libraryMoreWithoutCursor,
        total_count: listed.length,
        account: currentAccount(),
      };
      return { content: [{ type: 'text', text: JSON.stringify(page) }] };
    },
  );

  registerLibraryTool(
    server,
    state,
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
      const fault = pageFault(state, 'list_library');
      if (fault) return fault;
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
          next_cursor: hasMore && !state.knobs.libraryMoreWithoutCursor ? cursorFor(end) : null,
          has_more: hasMore || state.knobs.libraryMoreWithoutCursor,
          total_count: LIBRARY_ITEMS.length,
        },
        account: { id: 'acct-1', email: 'person@example.com' },
      };
      return { content: [{ type: 'text', text: JSON.stringify(page) }] };
    },
  );
}

export const MEDIA_ITEMS = [
  { id: 'note-media-1', type: 'picture', name: 'Sticker sheet', link: 'https://notes.example/m1.png', created: '2026-02-01T09:00:00Z' },
  { id: 'note-media-2', type: 'clip', name: 'Whiteboard pan', link: 'https://notes.example/m2.mp4', created: '2026-02-02T09:00:00Z' },
  { id: 'note-media-3', type: 'picture', name: 'Margin doodle', link: 'https://notes.example/m3.png', created: '2026-02-03T09:00:00Z' },
];
export const MEDIA_ACCOUNT = { user_id: 'notes-user-7', email: 'notes@example.com', display_name: 'Notes person' };

const MEDIA_LIMIT = 2;

// The second provider's library tools (registered by notes.mjs on its own endpoint).
export function registerMediaTools(server, { state }) {
  registerLibraryTool(
    server,
    state,
    'list_media',
    {
      description: 'Lists the media saved with the notes a page at a time; pass "next" as the page for more.',
      inputSchema: { page: z.string().optional(), limit: z.number().int().min(1).max(100).optional() },
    },
    async ({ page, limit = MEDIA_LIMIT }) => {
      const fault = pageFault(state, 'list_media');
      if (fault) return fault;
      const match = page === undefined ? ['', '0'] : /^page-(\d+)$/.exec(page);
      const offset = match ? Number(match[1]) : NaN;
      if (!(offset <= MEDIA_ITEMS.length)) return failure(`Unknown page: ${page}`);
      const media = MEDIA_ITEMS.slice(offset, offset + limit);
      const end = offset + media.length;
      const more = end < MEDIA_ITEMS.length;
      const answer = {
        media,
        next: more && !state.knobs.libraryMoreWithoutCursor ? `page-${end}` : null,
        more: more || state.knobs.libraryMoreWithoutCursor,
        count: MEDIA_ITEMS.length,
      };
      return { content: [{ type: 'text', text: JSON.stringify(answer) }] };
    },
  );

  registerLibraryTool(
    server,
    state,
    'get_account',
    { description: 'The account the notes belong to.', inputSchema: {} },
    async () => {
      if (state.knobs.libraryFailingProfiles.includes('get_account')) return failure(PROFILE_FAILURE_TEXT);
      return { content: [{ type: 'text', text: JSON.stringify({ owner: MEDIA_ACCOUNT }) }] };
    },
  );
}
