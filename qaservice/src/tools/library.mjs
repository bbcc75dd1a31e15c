// list_generations: the account's library as the program's built-in configuration reads it (its listTool): items
// under "items", a cursor "after-<n>" in next_cursor, has_more, total_count and the account, newest first, pages of
// `limit` (default 50), narrowed by `kind` when given ("all": not narrowed). Empty until the seed fills it (setGenerations) or a test puts
// its own items there (POST /__library {"items": [...]}, the seed's item shape; GET shows them); emptied on reset.
//
// list_library: the person's earlier creations, one page at a time, in the shape a managed provider answers with
// (a JSON text under "data": items, next_cursor, has_more, total_count, and the account in effect, which POST
// /__workspace {"accountID"} switches). The cursor is opaque to the
// client; an unknown one is answered as a tool error.
//
// The second provider (/notes-mcp, see notes.mjs) publishes a library too, in a shape of its own: list_media (three
// items under "media", pages of `limit` (default 2) behind the cursor "page-<n>" in "next", "more", "count") and
// get_account (the account under "owner": user_id, email, display_name).
//
// Both list tools take `kind`: "all" (or none) lists every piece, any other value only pieces of that kind.
//
// favorite_media and delete_media act on the pieces of both lists (by id): favorite_media sets the piece's
// "favorite"; delete_media removes it, only with confirm: true. They are workspace tools (POST /__workspace can
// leave them out or delay them).
//
// Knobs for the library's faults: libraryHiddenTools (sessions opened afterwards do not list these library
// tools), libraryFailingPages and libraryFailingProfiles (these tools answer with a tool error),
// libraryMoreWithoutCursor (every list page says has_more without naming a cursor), deleteMediaFailures (that many
// deletions answer a tool error and delete nothing) and deleteMediaDroppedReplies (that many deletions are carried
// out, then their connection closes before any byte of the answer).
import { z } from 'zod';

import { featureControlRoute, SteeringRefusal } from '../control.mjs';
import { defineKnob, isBoolean, isIntegerIn } from '../state.mjs';
import { currentAccount, registerWorkspaceTool } from './workspace.mjs';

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

defineKnob('deleteMediaFailures', {
  defaultValue: 0,
  check: isIntegerIn(0, 1000),
  description: 'this many of the next delete_media calls answer with a tool error and delete nothing (counts down)',
});
defineKnob('deleteMediaDroppedReplies', {
  defaultValue: 0,
  check: isIntegerIn(0, 1000),
  description:
    'this many of the next delete_media calls are carried out, then their connection is closed before any byte of ' +
    'the answer (counts down)',
});

export const PAGE_FAILURE_TEXT = 'The library is not available right now.';
export const DELETE_FAILURE_TEXT = 'The media could not be deleted right now.';
export const DELETE_UNCONFIRMED_TEXT = 'Deleting media needs confirm: true.';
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

// The pieces list_library serves now (favourites marked, deletions gone); back to LIBRARY_ITEMS on reset.
let libraryItems = [];
function resetLibraryItems() {
  libraryItems = LIBRARY_ITEMS.map((item) => ({ ...item }));
}
resetLibraryItems();

// The kinds of piece that "audio" stands for: every sound, whatever its own kind says of it.
const SOUND_KINDS = new Set(['audio', 'music', 'voice', 'speech', 'sound']);

// Only pieces of `kind`, unless it is absent or "all"; "audio" takes every sound.
function ofKind(items, kind) {
  if (kind === undefined || kind === 'all') return items;
  if (kind === 'audio') return items.filter((item) => SOUND_KINDS.has(item.kind));
  return items.filter((item) => item.kind === kind);
}

function cursorFor(offset) {
  return `after-${offset}`;
}

function offsetOf(cursor, listed) {
  if (cursor === undefined) return 0;
  const match = /^after-(\d+)$/.exec(cursor);
  if (!match) return undefined;
  const offset = Number(match[1]);
  return offset <= listed.length ? offset : undefined;
}

const GENERATIONS_LIMIT = 50;
let generations = [];

export function setGenerations(items) {
  generations = items.map((item) => ({ ...item }));
}

// A piece made by the service, listed first from now on.
export function addGeneration(item) {
  generations.unshift({ ...item });
}

// The piece of list_generations with that id, if any.
export function findGeneration(id) {
  return generations.find((item) => item.id === id);
}

// Both lists' pieces with that id.
function piecesWithID(id) {
  return [...libraryItems, ...generations].filter((item) => item.id === id);
}

function isDeletion(body) {
  return body?.method === 'tools/call' && body.params?.name === 'delete_media';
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
    state.onReset(() => {
      setGenerations([]);
      resetLibraryItems();
    });
    state.dropAnswersWhen((body) => {
      if (!isDeletion(body) || state.knobs.deleteMediaDroppedReplies <= 0) return false;
      state.knobs.deleteMediaDroppedReplies -= 1;
      return true;
    });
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
      const listed = ofKind(generations, kind);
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
    async ({ cursor, limit, kind }) => {
      const fault = pageFault(state, 'list_library');
      if (fault) return fault;
      const listed = ofKind(libraryItems, kind);
      const offset = offsetOf(cursor, listed);
      if (offset === undefined) {
        return { content: [{ type: 'text', text: `Unknown cursor: ${cursor}` }], isError: true };
      }
      const size = limit ?? DEFAULT_LIMIT;
      const items = listed.slice(offset, offset + size);
      const end = offset + items.length;
      const hasMore = end < listed.length;
      const page = {
        data: {
          items,
          next_cursor: hasMore && !state.knobs.libraryMoreWithoutCursor ? cursorFor(end) : null,
          has_more: hasMore || state.knobs.libraryMoreWithoutCursor,
          total_count: listed.length,
        },
        account: { id: currentAccount().id, email: currentAccount().email },
      };
      return { content: [{ type: 'text', text: JSON.stringify(page) }] };
    },
  );

  registerWorkspaceTool(
    server,
    'favorite_media',
    {
      description: 'Marks a piece of the library as a favourite or takes the mark away.',
      inputSchema: { media_id: z.string(), favorite: z.boolean() },
    },
    async ({ media_id, favorite }) => {
      const pieces = piecesWithID(media_id);
      if (pieces.length === 0) return failure(`Media not found: ${media_id}`);
      for (const piece of pieces) piece.favorite = favorite;
      return { content: [{ type: 'text', text: JSON.stringify({ media_id, favorite }) }] };
    },
  );

  registerWorkspaceTool(
    server,
    'delete_media',
    {
      description: 'Deletes a piece of the library for good; needs confirm: true.',
      inputSchema: { media_id: z.string(), confirm: z.boolean().optional() },
    },
    async ({ media_id, confirm }) => {
      if (confirm !== true) return failure(DELETE_UNCONFIRMED_TEXT);
      if (state.knobs.deleteMediaFailures > 0) {
        state.knobs.deleteMediaFailures -= 1;
        return failure(DELETE_FAILURE_TEXT);
      }
      if (piecesWithID(media_id).length === 0) return failure(`Media not found: ${media_id}`);
      libraryItems = libraryItems.filter((item) => item.id !== media_id);
      generations = generations.filter((item) => item.id !== media_id);
      return { content: [{ type: 'text', text: JSON.stringify({ deleted: true, media_id }) }] };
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
