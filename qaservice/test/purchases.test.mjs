// The stand-in's plan purchases: a plan paid in the browser turns active after the knob's number of account reads,
// and the offer then names it as the account's plan; in process on 127.0.0.1.
import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';

import { connectClient, controlRequest, standInForTests } from './support.mjs';

const KEY = 'purchases-test-key';
const stand = standInForTests(KEY);

beforeEach(() => stand.service.state.reset());

async function withClient(body) {
  const { client } = await connectClient(`${stand.base}/mcp`, KEY, 'purchases-test');
  try {
    await body(async (name, args) => JSON.parse((await client.callTool({ name, arguments: args })).content[0].text));
  } finally {
    await client.close();
  }
}

test('a plan bought in the browser turns active on the account read the knob names', async () => {
  await controlRequest(stand.base, 'POST', '/__purchases', { planActiveAfterReads: 2 });
  await withClient(async (call) => {
    const checkout = await call('buy_subscription', { plan: 'pro', period: 'yearly', currency: 'usd' });
    assert.equal(checkout.checkout_url, 'https://checkout.vemaris.test/plan/pro-yearly');
    assert.equal((await call('account_profile', {})).subscription, undefined);
    const second = await call('account_profile', {});
    assert.equal(second.subscription.status, 'active');
    assert.equal(second.subscription.plan, 'Pro');
    assert.equal(second.subscription.period, 'yearly');
    const offer = await call('buy_subscription', { currency: 'usd' });
    assert.equal(offer.current.plan_key, 'pro');
    assert.equal(offer.plans.find((plan) => plan.plan === 'pro').action, 'current');
  });
});

test('without the knob a checkout never turns a plan active, and a confirmation names its amount', async () => {
  await withClient(async (call) => {
    await call('buy_subscription', { plan: 'pro', period: 'monthly', currency: 'usd' });
    for (let read = 0; read < 3; read += 1) assert.equal((await call('account_profile', {})).subscription, undefined);
    assert.equal((await call('buy_subscription', { currency: 'usd' })).current.plan_key, 'creator');
    await controlRequest(stand.base, 'POST', '/__purchases', { subscriptionOutcome: 'confirm' });
    const asked = await call('buy_subscription', { plan: 'pro', period: 'monthly', currency: 'usd' });
    assert.deepEqual(asked, { confirm_required: true, action: 'upgrade', note: 'You pay the difference today.', amount: 12, currency: 'USD' });
    // Confirmed, the change is made and counted; the account has the plan.
    await call('buy_subscription', { plan: 'pro', period: 'monthly', currency: 'usd', confirm: true });
    assert.equal((await call('account_profile', {})).subscription.plan, 'Pro');
    assert.equal((await call('buy_subscription', { currency: 'usd' })).plans.find((plan) => plan.plan === 'pro').action, 'current');
  });
  assert.equal((await controlRequest(stand.base, 'GET', '/__purchases')).changesApplied, 1);
  const refused = await fetch(`${stand.base}/__purchases`, {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ planActiveAfterReads: -1 }),
  });
  assert.equal(refused.status, 400);
});

test('the activePlan knob gives the account a plan managed in the portal, and null takes it away', async () => {
  await controlRequest(stand.base, 'POST', '/__purchases', { activePlan: 'basic' });
  await withClient(async (call) => {
    const offer = await call('buy_subscription', { currency: 'usd' });
    assert.equal(offer.current.plan_key, 'basic');
    assert.deepEqual(offer.current.manage, { via: 'stripe_portal', url: 'https://vemaris.test/account/billing' });
    assert.deepEqual(offer.plans.map((plan) => [plan.plan, plan.action]),
      [['basic', 'current'], ['creator', 'upgrade'], ['pro', 'upgrade'], ['team', 'upgrade'], ['legacy', undefined]]);
    assert.equal((await call('account_profile', {})).subscription.plan, 'Basic');
    assert.equal((await call('manage_subscription', {})).url, 'https://vemaris.test/account/billing');
  });
  await controlRequest(stand.base, 'POST', '/__purchases', { activePlan: null });
  await withClient(async (call) => {
    assert.equal((await call('account_profile', {})).subscription, undefined);
    assert.equal((await call('buy_subscription', { currency: 'usd' })).current.status, 'trial');
  });
  const refused = await fetch(`${stand.base}/__purchases`, {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ activePlan: 'gold' }),
  });
  assert.equal(refused.status, 400);
});

test('subscriptionsListed false leaves buy_subscription out of sessions opened afterwards', async () => {
  const listed = async () => {
    const { client } = await connectClient(`${stand.base}/mcp`, KEY, 'purchases-test');
    try {
      return (await client.listTools()).tools.map((tool) => tool.name);
    } finally {
      await client.close();
    }
  };
  assert.ok((await listed()).includes('buy_subscription'));
  await controlRequest(stand.base, 'POST', '/__purchases', { subscriptionsListed: false });
  const names = await listed();
  assert.ok(!names.includes('buy_subscription'));
  assert.ok(names.includes('buy_credits'));
  const refused = await fetch(`${stand.base}/__purchases`, {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ subscriptionsListed: 'no' }),
  });
  assert.equal(refused.status, 400);
  await stand.service.state.reset();
  assert.ok((await listed()).includes('buy_subscription'));
});
