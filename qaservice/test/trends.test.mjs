// The trends as list_trends answers them: their previews come from the stand-in's own media route when it serves
// seeded media (a client here cannot reach the service's media host), and from the media host otherwise.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { callToolOnce, startService, stopService } from './support.mjs';

const KEY = 'trends-test-key';

test('a stand-in with seeded media lists every trend preview on its own media route', async () => {
  const listener = 'https://127.0.0.1:8932';
  const running = await startService({ key: KEY, describe: () => ({ name: 'trends-test', seedMediaBase: listener }) });
  try {
    const { value } = await callToolOnce(running.base, KEY, 'list_trends', {});
    assert.ok(value.trends.length > 0);
    for (const trend of value.trends) assert.equal(trend.preview.poster_url, `${listener}/media/image.png`, trend.slug);
    const dance = value.trends.find((trend) => trend.slug === 'dance');
    assert.equal(dance.preview.video_url, `${listener}/media/clip.mp4`);
    // A trend without a clip gets none.
    assert.equal('video_url' in value.trends.find((trend) => trend.slug === 'hug').preview, false);
  } finally {
    await stopService(running);
  }
});

test('without seeded media the previews stay on the service media host', async () => {
  const running = await startService({ key: KEY });
  try {
    const { value } = await callToolOnce(running.base, KEY, 'list_trends', {});
    assert.ok(value.trends.every((trend) => trend.preview.poster_url.startsWith('https://media.vemaris.com/')));
  } finally {
    await stopService(running);
  }
});
