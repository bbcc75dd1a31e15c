// The configuration route of the stand-in on its own: its query knobs, in process on 127.0.0.1.
import assert from 'node:assert/strict';
import http from 'node:http';
import { after, before, test } from 'node:test';

import express from 'express';

import { GENERATION_ROUTING, STORYBOARD_WORKSPACE, configRouter } from '../src/routes/config.mjs';
import { HANG_GUARD_MS } from './support.mjs';

let server;
let base;

before(async () => {
  const app = express();
  app.use(configRouter());
  server = http.createServer(app);
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  base = `http://127.0.0.1:${server.address().port}`;
});

after(async () => {
  server.closeAllConnections();
  await new Promise((resolve) => server.close(resolve));
});

async function get(path) {
  const response = await fetch(base + path, { signal: AbortSignal.timeout(HANG_GUARD_MS) });
  return { status: response.status, bytes: Buffer.from(await response.arrayBuffer()) };
}

test('routing=generation swaps in the routing section of the generation tools', async () => {
  const plain = JSON.parse((await get('/config/tessary-config-v1.json')).bytes);
  const routed = JSON.parse((await get('/config/tessary-config-v1.json?routing=generation')).bytes);
  assert.deepEqual(routed.routing, GENERATION_ROUTING);
  assert.deepEqual({ ...routed, routing: plain.routing }, plain);
});

test('serves a document of the schema the path names', async () => {
  const { status, bytes } = await get('/config/tessary-config-v1.json');
  assert.equal(status, 200);
  const document = JSON.parse(bytes.toString('utf8'));
  assert.equal(document.schemaVersion, 1);
  assert.equal(document.revision, '100');
  assert.equal(document.providers[0].endpoint, 'https://vemaris.com/api/mcp');
  assert.equal(JSON.parse((await get('/config/tessary-config-v3.json')).bytes).schemaVersion, 3);
  assert.equal(JSON.parse((await get('/api/tessary/config?revision=r7')).bytes).revision, 'r7');
});

test('query knobs: status, size, raw bytes, invalid document', async () => {
  assert.equal((await get('/config/tessary-config-v1.json?status=404')).status, 404);
  const padded = await get('/config/tessary-config-v1.json?bytes=3000');
  assert.equal(padded.bytes.length, 3000);
  assert.equal(JSON.parse(padded.bytes.toString('utf8')).schemaVersion, 1);
  assert.equal((await get('/config/tessary-config-v1.json?bytes=10')).status, 400);
  assert.equal((await get('/config/tessary-config-v1.json?raw=%7B%22a%22')).bytes.toString('utf8'), '{"a"');
  const invalid = JSON.parse((await get('/config/tessary-config-v1.json?invalid=1')).bytes);
  assert.equal(invalid.providers[0].endpoint, 'http://vemaris.com/api/mcp');
  assert.equal((await get('/config/tessary-config-v1.json?status=abc')).status, 400);
});

test('workspace=storychat brings the storyboard workspace with its models; workspace=plain the same without them', async () => {
  const plain = JSON.parse((await get('/config/tessary-config-v1.json')).bytes);
  assert.equal(plain.workspaces, undefined);
  const story = JSON.parse((await get('/config/tessary-config-v1.json?workspace=storychat')).bytes);
  assert.deepEqual(story.workspaces, [STORYBOARD_WORKSPACE]);
  assert.equal(story.workspaces[0].providerId, story.providers[0].id);
  assert.deepEqual(story.workspaces[0].storyChat.models.map((model) => model.id), ['director-fast', 'director-deep']);
  const fields = story.workspaces[0].creation.steps.flatMap((step) => step.fields);
  assert.deepEqual(fields.find((field) => field.argument === 'language').options.map((option) => option.value), ['en-US', 'de', 'ru']);
  const styles = fields.find((field) => field.type === 'styleGallery').options;
  assert.equal(styles.length, 3);
  for (const style of styles) assert.match(style.thumbnailURL, /^https:\/\/media\.vemaris\.com\/seed\//);
  const without = JSON.parse((await get('/config/tessary-config-v1.json?workspace=plain')).bytes);
  assert.equal(without.workspaces.length, 1);
  assert.equal(without.workspaces[0].storyChat, undefined);
  assert.deepEqual({ ...without.workspaces[0], storyChat: STORYBOARD_WORKSPACE.storyChat }, STORYBOARD_WORKSPACE);
});

test('workspace=creation brings the same workspace with the whole new-storyboard form', async () => {
  const document = JSON.parse((await get('/config/tessary-config-v1.json?workspace=creation')).bytes);
  assert.deepEqual({ ...document.workspaces[0], creation: STORYBOARD_WORKSPACE.creation }, STORYBOARD_WORKSPACE);
  const fields = document.workspaces[0].creation.steps.flatMap((step) => step.fields);
  assert.deepEqual(fields.map((field) => field.id), [
    'idea', 'long_prompts', 'extra_directives', 'style', 'video_clone', 'target_duration', 'aspect_ratio', 'scenes_count',
    'language', 'model', 'output_mode', 'seamless_frames', 'scene_continuity', 'image_scene_duration',
  ]);
  assert.deepEqual(new Set(fields.map((field) => field.argument)).size, fields.length);
  const slideshow = fields.find((field) => field.id === 'image_scene_duration');
  assert.deepEqual(slideshow.visibleWhen, { field: 'output_mode', equals: 'voiceover' });
});
