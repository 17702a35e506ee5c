// The object server: tus uploads and plain GET downloads over mutual TLS.
import fs from 'node:fs';
import https from 'node:https';
import path from 'node:path';
import crypto from 'node:crypto';
import { FileStore } from '@tus/file-store';
import { Server as TusServer } from '@tus/server';

const OBJECT_ID = /^[A-Za-z0-9_-]{1,128}$/;

export class ObjectServer {
  constructor({ dir, ca, serverCert, emit, log }) {
    this.dir = dir;
    this.ca = ca;
    this.serverCert = serverCert;
    this.emit = emit;
    this.log = log;
    this.port = 0;
    fs.mkdirSync(dir, { recursive: true });
    this.tus = new TusServer({
      path: '/',
      datastore: new FileStore({ directory: dir }),
      maxSize: 160 * 1024 * 1024,
      // Behind TLS the default location would say http://.
      generateUrl: (req, { host, id }) => `https://${host}/${id}`,
      onUploadFinish: async (req, upload) => {
        this.emit({ event: 'upload-finished', id: upload.id, size: upload.size });
        return {};
      },
    });
  }

  get baseUrl() {
    return `https://127.0.0.1:${this.port}/`;
  }

  listen(port) {
    this.server = https.createServer(
      {
        cert: this.serverCert.certPem,
        key: this.serverCert.keyPem,
        ca: this.ca,
        requestCert: true,
        rejectUnauthorized: true,
      },
      (req, res) => this.route(req, res),
    );
    return new Promise((resolve, reject) => {
      this.server.once('error', reject);
      this.server.listen(port, '127.0.0.1', () => {
        this.port = this.server.address().port;
        resolve(this.port);
      });
    });
  }

  close() {
    this.server?.closeAllConnections?.();
    return new Promise((resolve) => (this.server ? this.server.close(() => resolve()) : resolve()));
  }

  route(req, res) {
    if (req.method === 'GET') {
      this.download(req, res);
      return;
    }
    this.tus.handle(req, res).catch((error) => {
      this.log(`object server: ${error.message}`);
      if (!res.headersSent) res.writeHead(500).end();
    });
  }

  pathOf(id) {
    return OBJECT_ID.test(id) ? path.join(this.dir, id) : null;
  }

  // The stored bytes of an object, or null.
  read(id) {
    const file = this.pathOf(id);
    try {
      return file ? fs.readFileSync(file) : null;
    } catch {
      return null;
    }
  }

  // Objects the phone itself sends (attachments of its own messages).
  put(bytes) {
    const id = crypto.randomBytes(16).toString('hex');
    fs.writeFileSync(path.join(this.dir, id), bytes);
    return id;
  }

  download(req, res) {
    let id = '';
    try {
      id = decodeURIComponent(new URL(req.url, 'https://127.0.0.1').pathname.slice(1));
    } catch {
      id = '';
    }
    const file = this.pathOf(id);
    let stat = null;
    try {
      stat = file ? fs.statSync(file) : null;
    } catch {
      stat = null;
    }
    if (!stat?.isFile()) {
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('no such object\n');
      return;
    }
    this.emit({ event: 'download', id, size: stat.size });
    res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': stat.size });
    fs.createReadStream(file).pipe(res);
  }
}
