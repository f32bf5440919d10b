// Web Push service worker: shows every "vexa.alert" push as a notification and
// keeps a small diagnostics record (never a key, a subscription or a payload
// body) that the page reads for the Alerts view. The pure parts sit in
// `core` so they can be tested without a browser; the listeners at the end
// are the only code that touches the worker's global scope.
(function (scope) {
  "use strict";

  var VERSION = "vexa-web-push-sw-v3";
  var DOCTOR_CACHE = "vexa-web-push-doctor";
  var DOCTOR_ENTRY = "/vexa-web-push-doctor.json";
  var DEFAULT_TITLE = "Vexa-Monitor alert";
  var LOCAL_DOCTOR_PAYLOAD = {
    title: "Vexa SW display doctor",
    body: "Local-only service worker display test. Not provider delivery proof.",
    event_key: "vexa-sw-display-doctor",
    event_type: "local_service_worker_display_doctor",
    severity: "info",
  };

  function freshDoctor() {
    return {
      version: VERSION,
      lastPushEventAt: "",
      lastPayloadPresent: false,
      lastPayloadType: "none",
      lastParseOk: false,
      lastParseError: "",
      lastPayloadShape: [],
      lastShowAttempted: false,
      lastShowOk: false,
      lastShowError: "",
      lastLocalDisplayTestAt: "",
    };
  }

  function clip(text, max) {
    return String(text).slice(0, max);
  }

  function isObject(value) {
    return value !== null && typeof value === "object" && !Array.isArray(value);
  }

  // The first 20 keys in the payload's own order, then sorted; a payload that
  // is not an object is described by its type alone.
  function payloadShape(payload) {
    if (payload === null) return ["null"];
    if (Array.isArray(payload)) return ["array"];
    if (typeof payload !== "object") return [typeof payload];
    return Object.keys(payload).slice(0, 20).sort();
  }

  // What a push carried: `data` is null without data, else an object with
  // text() (the PushMessageData interface).
  function readPushData(data) {
    if (!data) return { present: false, type: "empty", payload: {}, parseOk: false, parseError: "" };
    var text = "";
    try {
      text = data.text();
    } catch (error) {
      text = "";
    }
    try {
      return { present: true, type: "json", payload: JSON.parse(text), parseOk: true, parseError: "" };
    } catch (error) {
      var message = error && error.message ? error.message : "payload parse failed";
      return {
        present: true,
        type: "text",
        payload: { title: "Vexa-Monitor", message: text },
        parseOk: false,
        parseError: clip(message, 180),
      };
    }
  }

  function textOf(value) {
    return typeof value === "string" ? value : value === undefined || value === null ? "" : String(value);
  }

  function buildNotification(payload) {
    var p = isObject(payload) ? payload : {};
    var title = textOf(p.title) === "" ? DEFAULT_TITLE : clip(textOf(p.title), 120);
    var body = textOf(p.message) !== "" ? textOf(p.message) : textOf(p.body);
    var severity = textOf(p.severity).toLowerCase();
    var tag = textOf(p.event_key) === "" ? "vexa-alert" : textOf(p.event_key);
    return {
      title: title,
      options: {
        body: clip(body, 400),
        tag: tag,
        data: { url: "/", severity: severity, event_type: textOf(p.event_type) },
        requireInteraction: severity === "critical" || severity === "enforcement",
      },
    };
  }

  function errorMessage(error, fallback) {
    return clip(error && error.message ? error.message : fallback, 180);
  }

  var core = {
    VERSION: VERSION,
    LOCAL_DOCTOR_PAYLOAD: LOCAL_DOCTOR_PAYLOAD,
    freshDoctor: freshDoctor,
    payloadShape: payloadShape,
    readPushData: readPushData,
    buildNotification: buildNotification,
    errorMessage: errorMessage,
  };
  scope.VexaWebPushCore = core;
  if (typeof scope.addEventListener !== "function" || !scope.registration) return;

  var doctor = freshDoctor();

  function saveDoctor() {
    if (!scope.caches) return Promise.resolve();
    return scope.caches
      .open(DOCTOR_CACHE)
      .then(function (cache) {
        var body = JSON.stringify(doctor);
        return cache.put(DOCTOR_ENTRY, new Response(body, { headers: { "Content-Type": "application/json" } }));
      })
      .catch(function () {});
  }

  function reloadDoctor() {
    if (!scope.caches) return Promise.resolve();
    return scope.caches
      .open(DOCTOR_CACHE)
      .then(function (cache) {
        return cache.match(DOCTOR_ENTRY);
      })
      .then(function (response) {
        return response ? response.json() : null;
      })
      .then(function (saved) {
        if (isObject(saved)) {
          for (var key in saved) if (Object.prototype.hasOwnProperty.call(saved, key)) doctor[key] = saved[key];
        }
        doctor.version = VERSION;
      })
      .catch(function () {
        doctor.version = VERSION;
      });
  }

  function show(payload) {
    var notification = buildNotification(payload);
    doctor.lastShowAttempted = true;
    doctor.lastShowOk = false;
    return scope.registration.showNotification(notification.title, notification.options).then(
      function () {
        doctor.lastShowOk = true;
      },
      function (error) {
        doctor.lastShowError = errorMessage(error, "showNotification failed");
        throw error;
      },
    );
  }

  function onPush(data) {
    doctor.lastPushEventAt = new Date().toISOString();
    doctor.lastPayloadPresent = Boolean(data);
    doctor.lastParseOk = false;
    doctor.lastParseError = "";
    doctor.lastShowAttempted = false;
    doctor.lastShowOk = false;
    doctor.lastShowError = "";
    var read = readPushData(data);
    doctor.lastPayloadType = read.type;
    doctor.lastParseOk = read.parseOk;
    doctor.lastParseError = read.parseError;
    doctor.lastPayloadShape = payloadShape(read.payload);
    var shown = show(read.payload);
    return shown.then(saveDoctor, function (error) {
      return saveDoctor().then(function () {
        throw error;
      });
    });
  }

  function localDisplayTest(payload) {
    var chosen = isObject(payload) ? payload : LOCAL_DOCTOR_PAYLOAD;
    doctor.lastLocalDisplayTestAt = new Date().toISOString();
    doctor.lastPayloadType = "local_doctor";
    doctor.lastPayloadShape = payloadShape(chosen);
    return show(chosen)
      .catch(function () {})
      .then(saveDoctor);
  }

  function copyDoctor() {
    return JSON.parse(JSON.stringify(doctor));
  }

  function reply(event, requestId) {
    var message = { type: "VEXA_WEB_PUSH_DOCTOR_RESPONSE", requestId: requestId, diagnostics: copyDoctor() };
    if (event.source && typeof event.source.postMessage === "function") event.source.postMessage(message);
    else if (event.ports && event.ports[0]) event.ports[0].postMessage(message);
  }

  scope.addEventListener("install", function (event) {
    event.waitUntil(scope.skipWaiting());
  });

  scope.addEventListener("activate", function (event) {
    event.waitUntil(
      reloadDoctor().then(function () {
        return scope.clients.claim();
      }),
    );
  });

  scope.addEventListener("push", function (event) {
    event.waitUntil(onPush(event.data));
  });

  scope.addEventListener("message", function (event) {
    var data = isObject(event.data) ? event.data : {};
    if (data.type === "VEXA_WEB_PUSH_DOCTOR_GET") {
      reply(event, data.requestId);
    } else if (data.type === "VEXA_WEB_PUSH_DOCTOR_LOCAL_DISPLAY") {
      var done = localDisplayTest(data.payload).then(function () {
        reply(event, data.requestId);
      });
      if (typeof event.waitUntil === "function") event.waitUntil(done);
    }
  });

  scope.addEventListener("notificationclick", function (event) {
    event.notification.close();
    var url = (event.notification.data && event.notification.data.url) || "/";
    event.waitUntil(
      scope.clients.matchAll({ type: "window", includeUncontrolled: true }).then(function (list) {
        for (var i = 0; i < list.length; i += 1) {
          if (typeof list[i].focus === "function") return list[i].focus();
        }
        return scope.clients.openWindow ? scope.clients.openWindow(url) : undefined;
      }),
    );
  });
})(self);
