// The account libraries of both providers (the service's list_library, the notes provider's list_media and
// get_account), their kind filter, favourites and deletions, and the knobs of their faults, through the SDK's client
// in process on 127.0.0.1.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';

import {
  DELETE_FAILURE_TEXT, DELETE_UNCONFIRMED_TEXT, MEDIA_ACCOUNT, PAGE_FAILURE_TEXT, PROFILE_FAILURE_TEXT,
} from '../src/tools/library.mjs';
import { connectClient, controlRequest, startService, stopService } from './support.mjs';

const KEY = 'library-test-key';
let running;

async function withSession(path, use) {
  const { client, transport } = await connectClient(`${running.base}${path}`, KEY, 'library-test');
  try {
    return await use(client);
  } finally {
    await transport.terminateSession().catch(() => {});
    await client.close();
  }
}

async function call(client, name, args = {}) {
  const result = await client.callTool({ name, arguments: args });
  const text = result.content[0].text;
  return { isError: result.isError === true, text, value: result.isError ? undefined : JSON.parse(text) };
}

async function toolNames(path) {
  return withSession(path, async (client) => (await client.listTools()).tools.map((tool) => tool.name));
}

before(async () => {
  running = await startService({ key: KEY });
});

after(async () => {
  await stopService(running);
});

beforeEach(() => {
  running.service.state.reset();
});

describe('the second provider library', () => {
  test('pages through its media behind the "page-<n>" cursor and names its account', async () => {
    await withSession('/notes-mcp', async (client) => {
      const first = (await call(client, 'list_media')).value;
      assert.deepEqual(first.media.map((item) => item.id), ['note-media-1', 'note-media-2']);
      assert.equal(first.next, 'page-2');
      assert.equal(first.more, true);
      assert.equal(first.count, 3);
      const last = (await call(client, 'list_media', { page: first.next })).value;
      assert.deepEqual(last.media.map((item) => item.id), ['note-media-3']);
      assert.equal(last.next, null);
      assert.equal(last.more, false);
      const unknown = await call(client, 'list_media', { page: 'page-9' });
      assert.equal(unknown.isError, true);
      assert.equal(unknown.text, 'Unknown page: page-9');
      assert.deepEqual((await call(client, 'get_account')).value, { owner: MEDIA_ACCOUNT });
    });
  });
});

describe('the library knobs', () => {
  test('a hidden tool is missing from sessions opened afterwards only', async () => {
    assert.ok((await toolNames('/notes-mcp')).includes('list_media'));
    running.service.state.applyScenario({ libraryHiddenTools: ['list_media', 'list_library'] });
    const notes = await toolNames('/notes-mcp');
    assert.ok(!notes.includes('list_media'));
    assert.ok(notes.includes('get_account'));
    const service = await toolNames('/mcp');
    assert.ok(!service.includes('list_library'));
    assert.ok(service.includes('list_generations'));
  });

  test('failing pages and profiles answer with tool errors; the other tools still answer', async () => {
    running.service.state.applyScenario({ libraryFailingPages: ['list_library', 'list_media'], libraryFailingProfiles: ['get_account'] });
    await withSession('/mcp', async (client) => {
      assert.deepEqual(await call(client, 'list_library'), { isError: true, text: PAGE_FAILURE_TEXT, value: undefined });
      assert.equal((await call(client, 'list_generations')).isError, false);
    });
    await withSession('/notes-mcp', async (client) => {
      assert.deepEqual(await call(client, 'list_media'), { isError: true, text: PAGE_FAILURE_TEXT, value: undefined });
      assert.deepEqual(await call(client, 'get_account'), { isError: true, text: PROFILE_FAILURE_TEXT, value: undefined });
    });
  });

  test('more without a cursor: every list page says more and names none', async () => {
    running.service.state.applyScenario({ libraryMoreWithoutCursor: true });
    await withSession('/mcp', async (client) => {
      const page = (await call(client, 'list_library')).value.data;
      assert.equal(page.items.length, 2);
      assert.equal(page.has_more, true);
      assert.equal(page.next_cursor, null);
    });
    await withSession('/notes-mcp', async (client) => {
      const page = (await call(client, 'list_media', { limit: 5 })).value;
      assert.equal(page.media.length, 3);
      assert.equal(page.more, true);
      assert.equal(page.next, null);
    });
  });

  test('the knobs refuse anything but lists of tool names and a flag', () => {
    assert.equal(running.service.state.applyScenario({ libraryHiddenTools: 'list_media' }).length, 1);
    assert.equal(running.service.state.applyScenario({ libraryFailingPages: [1] }).length, 1);
    assert.equal(running.service.state.applyScenario({ libraryMoreWithoutCursor: 'yes' }).length, 1);
  });
});

describe('kinds, favourites and deletions', () => {
  const listed = async (client, args = {}) => (await call(client, 'list_library', { limit: 10, ...args })).value.data;
  const ids = (page) => page.items.map((item) => item.id);

  test('both list tools narrow by kind; "all" or no kind lists everything', async () => {
    await controlRequest(running.base, 'POST', '/__seed', {});
    await withSession('/mcp', async (client) => {
      assert.deepEqual(ids(await listed(client, { kind: 'video' })), ['lib-2', 'lib-5']);
      assert.equal((await listed(client, { kind: 'video' })).total_count, 2);
      assert.deepEqual(ids(await listed(client, { kind: 'all' })), ids(await listed(client)));
      assert.equal((await listed(client)).items.length, 5);
      const generations = async (args) => (await call(client, 'list_generations', args)).value.items.length;
      assert.equal(await generations({ kind: 'image' }), 3);
      assert.equal(await generations({ kind: 'all' }), await generations({}));
    });
  });

  test('favorite_media marks the piece the lists serve; an unknown piece is an error', async () => {
    await withSession('/mcp', async (client) => {
      assert.deepEqual((await call(client, 'favorite_media', { media_id: 'lib-3', favorite: true })).value,
        { media_id: 'lib-3', favorite: true });
      assert.equal((await listed(client)).items.find((item) => item.id === 'lib-3').favorite, true);
      await call(client, 'favorite_media', { media_id: 'lib-3', favorite: false });
      assert.equal((await listed(client)).items.find((item) => item.id === 'lib-3').favorite, false);
      const unknown = await call(client, 'favorite_media', { media_id: 'lib-9', favorite: true });
      assert.deepEqual(unknown, { isError: true, text: 'Media not found: lib-9', value: undefined });
    });
  });

  test('delete_media deletes only with confirm, and only once; a reset brings the pieces back', async () => {
    await withSession('/mcp', async (client) => {
      assert.deepEqual(await call(client, 'delete_media', { media_id: 'lib-2' }),
        { isError: true, text: DELETE_UNCONFIRMED_TEXT, value: undefined });
      assert.ok(ids(await listed(client)).includes('lib-2'));
      assert.deepEqual((await call(client, 'delete_media', { media_id: 'lib-2', confirm: true })).value,
        { deleted: true, media_id: 'lib-2' });
      assert.deepEqual(ids(await listed(client)), ['lib-1', 'lib-3', 'lib-4', 'lib-5']);
      assert.equal((await listed(client)).total_count, 4);
      assert.equal((await call(client, 'delete_media', { media_id: 'lib-2', confirm: true })).text, 'Media not found: lib-2');
    });
    running.service.state.reset();
    await withSession('/mcp', async (client) => assert.equal((await listed(client)).items.length, 5));
  });

  test('a failing deletion deletes nothing; a dropped reply loses the answer of a deletion that was made', async () => {
    running.service.state.applyScenario({ deleteMediaFailures: 1, deleteMediaDroppedReplies: 0 });
    await withSession('/mcp', async (client) => {
      assert.deepEqual(await call(client, 'delete_media', { media_id: 'lib-1', confirm: true }),
        { isError: true, text: DELETE_FAILURE_TEXT, value: undefined });
      assert.ok(ids(await listed(client)).includes('lib-1'));
    });
    running.service.state.applyScenario({ deleteMediaDroppedReplies: 1 });
    await withSession('/mcp', async (client) => {
      await assert.rejects(client.callTool({ name: 'delete_media', arguments: { media_id: 'lib-1', confirm: true } },
        undefined, { timeout: 3000 }));
    });
    await withSession('/mcp', async (client) => assert.ok(!ids(await listed(client)).includes('lib-1')));
    assert.equal(running.service.state.knobs.deleteMediaDroppedReplies, 0);
  });

  test('the workspace delays hold a revocation as long as asked', async () => {
    await controlRequest(running.base, 'POST', '/__workspace', { delays: { revoke_key: { delayMs: 300 } } });
    await withSession('/mcp', async (client) => {
      const started = Date.now();
      assert.deepEqual((await call(client, 'revoke_key')).value, { revoked: true });
      assert.ok(Date.now() - started >= 300);
    });
  });

  test('the deletion knobs refuse anything but a count', () => {
    assert.equal(running.service.state.applyScenario({ deleteMediaFailures: -1 }).length, 1);
    assert.equal(running.service.state.applyScenario({ deleteMediaDroppedReplies: 'one' }).length, 1);
  });
});

describe('the share notice', () => {
  test('is taken for a shareable media id and recorded in the log', async () => {
    const notice = (id) => fetch(`${running.base}/api/media_share/${id}/shared`, { method: 'POST' });
    assert.equal((await notice('abc123')).status, 204);
    assert.equal((await notice('a-b')).status, 404);
    const log = await controlRequest(running.base, 'GET', '/__log?path=/api/media_share/abc123/shared');
    assert.equal(log.entries.length, 1);
    assert.equal(log.entries[0].method, 'POST');
  });
});

describe('a test\'s own generations', () => {
  test('POST /__library puts its items in list_generations, narrowed by kind; a reset empties them', async () => {
    const song = { id: 'gen-song', kind: 'music', title: 'Tide', url: 'https://media.vemaris.com/tide.mp3', provider: 'kie', model: 'kie-music-v4_5' };
    const rain = { id: 'gen-rain', kind: 'audio', title: 'Rain', url: 'https://media.vemaris.com/rain.mp3' };
    assert.deepEqual(await controlRequest(running.base, 'POST', '/__library', { items: [song, rain] }), { ok: true, items: 2 });
    assert.deepEqual((await controlRequest(running.base, 'GET', '/__library')).items, [song, rain]);
    await withSession('/mcp', async (client) => {
      const listed = (await call(client, 'list_generations')).value;
      assert.deepEqual(listed.items, [song, rain]);
      assert.deepEqual((await call(client, 'list_generations', { kind: 'audio' })).value.items, [song, rain], 'every sound');
      assert.deepEqual((await call(client, 'list_generations', { kind: 'music' })).value.items, [song]);
      // The program's configuration asks for every kind as "all".
      assert.deepEqual((await call(client, 'list_generations', { kind: 'all', limit: 50 })).value.items, [song, rain]);
    });
    running.service.state.reset();
    assert.deepEqual((await controlRequest(running.base, 'GET', '/__library')).items, []);
  });

  test('refuses items that are not objects with an id, and unknown members', async () => {
    for (const body of [{ items: 'x' }, { items: [{ title: 'no id' }] }, { items: [], more: 1 }]) {
      assert.equal(typeof (await controlRequest(running.base, 'POST', '/__library', body)).error, 'string');
    }
  });
});
