// The picture service at /pictures-mcp: generate_image lists its confirmation members, a price asked with confirm false
// starts nothing, a confirmed call at the price is charged once per op_id, a call naming no confirm is taken for a yes
// (charged, with nothing to tell a repeat by), and a reset empties it.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { connectClient, controlRequest, standInForTests, withToolCalls } from './support.mjs';

const KEY = 'pictures-test-key';
const stand = standInForTests(KEY);

test('generate_image lists confirm, expected_cost and op_id', async () => {
  const { client, transport } = await connectClient(`${stand.base}/pictures-mcp`, KEY, 'pictures-list');
  try {
    const { tools } = await client.listTools();
    const tool = tools.find((each) => each.name === 'generate_image');
    assert.ok(tool);
    for (const name of ['confirm', 'expected_cost', 'op_id']) assert.ok(name in tool.inputSchema.properties, name);
  } finally {
    await transport.terminateSession().catch(() => {});
    await client.close();
  }
});

test('a price asked starts nothing; a confirmed call is charged once per op_id; a call without confirm is charged', async () => {
  await controlRequest(stand.base, 'POST', '/__pictures', { price: 3, balance: 250 });
  await withToolCalls(`${stand.base}/pictures-mcp`, KEY, 'pictures-calls', async (call) => {
    const quote = await call('generate_image', { prompt: 'a cat', confirm: false });
    assert.equal(quote.value.confirm_required, true);
    assert.equal(quote.value.expected_cost, 3);
    assert.equal(quote.value.balance_credits, 250);
    assert.match(quote.value.op_id, /^op-/);
    let shown = await controlRequest(stand.base, 'GET', '/__pictures');
    assert.deepEqual(shown.charges, {});

    const confirmed = { prompt: 'a cat', confirm: true, expected_cost: 3, op_id: quote.value.op_id };
    assert.equal((await call('generate_image', confirmed)).value.status, 'completed');
    assert.equal((await call('generate_image', confirmed)).value.status, 'completed');
    const moved = await call('generate_image', { ...confirmed, expected_cost: 2 });
    assert.equal(moved.isError, true);

    assert.equal((await call('generate_image', { prompt: 'a cat' })).value.status, 'completed');
    shown = await controlRequest(stand.base, 'GET', '/__pictures');
    assert.deepEqual(shown.charges[quote.value.op_id], { charges: 1, calls: 2, cost: 3 });
    assert.deepEqual(shown.unconfirmed, { calls: 1, charges: 1 });
    assert.equal(shown.calls.length, 5);
  });
  assert.equal((await controlRequest(stand.base, 'POST', '/__pictures', { price: -1 })).error !== undefined, true);
  await controlRequest(stand.base, 'POST', '/__reset', {});
  const emptied = await controlRequest(stand.base, 'GET', '/__pictures');
  assert.deepEqual(emptied.calls, []);
  assert.equal(emptied.balance, null);
});
