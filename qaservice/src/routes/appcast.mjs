// The software-update feed: an RSS 2.0 appcast whose items point at packages on this service, each signed with an
// Ed25519 key made when the service starts. The program's test build takes the public key from GET /__appcast.
//
//   GET /appcast.xml               the feed; its item addresses use the scheme and host the feed was asked on
//   GET /appcast/files/<name>      a package's bytes
//   GET /appcast/moved/<kind>      302 to the feed: same (this origin) or host (the same port under "localhost")
//   GET /__appcast                 {"publicKey": the raw 32-byte key in Base64, "items": what the feed offers}
//
// The knob appcastFault spoils the newest item: "bad-signature" (the signature of other bytes), "missing-signature",
// "wrong-length" (the announced length one byte short), "older-only" (the feed offers only builds 0 and 1), or
// "oversize" (the feed padded past 1 MB with a comment).
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

import express from 'express';

import { featureControlRoute } from '../control.mjs';
import { defineKnob } from '../state.mjs';

const FAULTS = ['none', 'bad-signature', 'missing-signature', 'wrong-length', 'older-only', 'oversize'];

defineKnob('appcastFault', {
  defaultValue: 'none',
  check: (value) => FAULTS.includes(value),
  description: `what is wrong with the appcast's newest item: ${FAULTS.join(', ')}`,
});

const keys = crypto.generateKeyPairSync('ed25519');
// The raw key is the last 32 bytes of its DER (SubjectPublicKeyInfo) form.
const publicKey = keys.publicKey.export({ type: 'spki', format: 'der' }).subarray(-32).toString('base64');

// Package bytes that differ per build, so one package's signature never fits another.
function packageBytes(build) {
  const bytes = Buffer.alloc(48 * 1024);
  for (let i = 0; i < bytes.length; i += 1) bytes[i] = (i * 31 + build * 7) & 0xff;
  return bytes;
}

function release(build, version) {
  const name = `vemaris_${version}_amd64.deb`;
  return { build: String(build), version, name, bytes: packageBytes(build) };
}

// The package `make package` built, when the stand-in was started with TESSARY_PACKAGE_FOLDER naming its folder
// (scripts/run.sh does): offered as the newest build with its real bytes, so the updater's whole road can be tried.
function builtPackage() {
  const folder = process.env.TESSARY_PACKAGE_FOLDER;
  if (!folder) return null;
  let names;
  try {
    names = fs.readdirSync(folder).filter((name) => /^vemaris_[0-9A-Za-z.+~-]+_amd64\.deb$/.test(name)).sort();
  } catch {
    return null;
  }
  if (names.length === 0) return null;
  const name = names[names.length - 1];
  const version = name.slice('vemaris_'.length, -'_amd64.deb'.length);
  try {
    return { build: '4', version, name, bytes: fs.readFileSync(path.join(folder, name)) };
  } catch {
    return null;
  }
}

function releases(fault) {
  if (fault === 'older-only') return [release(0, '0.9.0'), release(1, '1.0.0')];
  const made = [release(1, '1.0.0'), release(3, '1.3.0'), release(2, '1.2.0')];
  const built = builtPackage();
  return built ? [...made, built] : made;
}

function escape(text) {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

function newestBuild(items) {
  return Math.max(...items.map((item) => Number(item.build)));
}

function itemXML(item, base, fault, newest) {
  const spoiled = Number(item.build) === newest ? fault : 'none';
  const signed = spoiled === 'bad-signature' ? packageBytes(Number(item.build) + 100) : item.bytes;
  const signature = crypto.sign(null, signed, keys.privateKey).toString('base64');
  const length = spoiled === 'wrong-length' ? item.bytes.length - 1 : item.bytes.length;
  const signatureAttribute = spoiled === 'missing-signature' ? '' : ` update:edSignature="${signature}"`;
  return [
    '    <item>',
    `      <title>Version ${escape(item.version)}</title>`,
    `      <update:version>${item.build}</update:version>`,
    `      <update:shortVersionString>${escape(item.version)}</update:shortVersionString>`,
    `      <description><![CDATA[<p>What is new in ${escape(item.version)}.</p><img src="${base}/tracker.png">]]></description>`,
    `      <pubDate>Mon, 0${item.build} Jun 2026 10:00:00 +0000</pubDate>`,
    `      <enclosure url="${base}/appcast/files/${item.name}" length="${length}" type="application/vnd.debian.binary-package"${signatureAttribute}/>`,
    '    </item>',
  ].join('\n');
}

export function appcastRoutes({ state }) {
  const router = express.Router();
  router.get('/appcast.xml', (req, res) => {
    const fault = state.knobs.appcastFault;
    const base = `${req.protocol}://${req.get('host')}`;
    const items = releases(fault);
    const newest = newestBuild(items);
    res.type('application/rss+xml').send(
      [
        '<?xml version="1.0" encoding="utf-8"?>',
        '<rss version="2.0" xmlns:update="https://vemaris.com/xml-namespaces/update">',
        '  <channel>',
        '    <title>Vemaris</title>',
        ...items.map((item) => itemXML(item, base, fault, newest)),
        '  </channel>',
        fault === 'oversize' ? `<!-- ${'x'.repeat(1024 * 1024)} -->` : '',
        '</rss>',
        '',
      ].join('\n'),
    );
  });
  router.get('/appcast/moved/:kind', (req, res) => {
    const port = req.socket.localPort;
    const targets = {
      same: '/appcast.xml',
      host: `${req.protocol}://localhost:${port}/appcast.xml`,
    };
    const target = targets[req.params.kind];
    if (!target) {
      res.status(404).json({ error: 'not_found' });
      return;
    }
    res.redirect(302, target);
  });
  router.get('/appcast/files/:name', (req, res) => {
    const all = [...releases('none'), ...releases('older-only')];
    const item = all.find((each) => each.name === req.params.name);
    if (!item) {
      res.status(404).json({ error: 'not_found' });
      return;
    }
    res.type('application/octet-stream').send(item.bytes);
  });
  router.use(
    featureControlRoute('/__appcast', {
      show: () => ({
        publicKey,
        items: releases(state.knobs.appcastFault).map(({ build, version, name }) => ({ build, version, name })),
      }),
      apply: () => ({}),
    }),
  );
  return router;
}
