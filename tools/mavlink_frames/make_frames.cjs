#!/usr/bin/env node
// Writes tests/links/data/mavlink_frames.txt: each MAVLink message that Orvane reads or sends, encoded with known
// field values by an encoder written elsewhere, the npm package node-mavlink. Run it from a folder outside the
// repository where that package is installed:
//   mkdir /tmp/mavgen && cd /tmp/mavgen && npm install node-mavlink@2.3.0
//   NODE_PATH=/tmp/mavgen/node_modules node tools/mavlink_frames/make_frames.cjs > tests/links/data/mavlink_frames.txt
// The values here must stay those that tests/links/mavlink_frames_test.cpp expects.

const { minimal, common, standard, MavLinkProtocolV1, MavLinkProtocolV2 } = require('node-mavlink');

const drone = [1, 1];
const orvane = [124, 93];
const bytes = (text, size) => Array.from({ length: size }, (_, i) => (i < text.length ? text.charCodeAt(i) : 0));

// [name, class, sender, sequence, fields, also as MAVLink 1]
const frames = [
  ['HEARTBEAT', minimal.Heartbeat, drone, 1, { autopilot: 3, systemStatus: 4 }, true],
  ['HEARTBEAT_OF_ORVANE', minimal.Heartbeat, orvane, 2, { autopilot: 8, systemStatus: 4 }, true],
  ['GPS_RAW_INT', common.GpsRawInt, drone, 3, { satellitesVisible: 14 }],
  ['GPS_STATUS', common.GpsStatus, drone, 4, { satellitesVisible: 9 }, true],
  ['ATTITUDE', common.Attitude, drone, 5, { roll: 0.25, pitch: -0.5, yaw: 1.5 }, true],
  ['GLOBAL_POSITION_INT', common.GlobalPositionInt, drone, 6,
    { lat: 601700000, lon: 249400000, alt: 70000, relativeAlt: 50000, vx: 150, vy: -250, vz: 30 }, true],
  ['MISSION_COUNT', common.MissionCount, drone, 7, { count: 3 }],
  ['REQUEST_DATA_STREAM', common.RequestDataStream, drone, 8,
    { reqMessageRate: 10, targetSystem: 1, targetComponent: 1, reqStreamId: 6, startStop: 1 }, true],
  ['MISSION_ITEM_INT', common.MissionItemInt, drone, 9,
    { x: 601712345, y: 249412345, z: 35.5, seq: 2, command: 16, frame: 6 }],
  ['COMMAND_LONG_REQUEST_MESSAGE', common.CommandLong, orvane, 10,
    { command: 512, targetSystem: 1, targetComponent: 1, _param1: 259, _param7: 1 }, true],
  ['COMMAND_LONG_SET_MESSAGE_INTERVAL', common.CommandLong, orvane, 11,
    { command: 511, targetSystem: 1, targetComponent: 1, _param1: 262, _param2: 1000000, _param7: 1 }],
  ['HIGHRES_IMU', common.HighresImu, drone, 12, { pressureAlt: 123.25 }],
  ['ALTITUDE', common.Altitude, drone, 13, { altitudeAmsl: 85.5, altitudeRelative: 42.25 }, true],
  ['BATTERY_STATUS', common.BatteryStatus, drone, 14,
    { voltages: [23100, 0, 0, 0, 0, 0, 0, 0, 0, 0], batteryRemaining: -1 }],
  ['AUTOPILOT_VERSION', standard.AutopilotVersion, drone, 15,
    { capabilities: 0n, uid: 0x0102030405060708n, vendorId: 0x26ac, productId: 0x0011,
      uid2: Array.from({ length: 18 }, (_, i) => i + 1) }],
  ['HOME_POSITION', common.HomePosition, drone, 16, { latitude: 601690000, longitude: 249410000 }],
  ['CAMERA_CAPTURE_STATUS', common.CameraCaptureStatus, drone, 17, { videoStatus: 1 }],
  ['CAMERA_IMAGE_CAPTURED', common.CameraImageCaptured, drone, 18, { imageIndex: 7 }],
  ['VIDEO_STREAM_INFORMATION', common.VideoStreamInformation, drone, 19, { uri: 'rtsp://192.168.53.1:8554/live' }],
  ['COMPONENT_INFORMATION_BASIC', common.ComponentInformationBasic, drone, 20, { capabilities: 0n, serialNumber: 'DQ-2026-00042' }],
  ['OPEN_DRONE_ID_BASIC_ID', common.OpenDroneIdBasicId, drone, 21,
    { idType: 1, uasId: bytes('1581F5FKD2250013', 20) }],
];

console.log('# name version frame, written by tools/mavlink_frames/make_frames.cjs with node-mavlink 2.3.0');
console.log('# name "base" length: the payload without extension fields, all that version 1 carries');
for (const [name, Message, [sysid, compid], sequence, fields, alsoVersion1] of frames) {
  const message = new Message();
  for (const [field, value] of Object.entries(fields)) {
    if (!(field in message)) throw new Error(`${name} has no field ${field}`);
    message[field] = value;
  }
  if (Message.MSG_ID <= 255) {
    const extensions = Message.FIELDS.filter((field) => field.extension).map((field) => field.offset);
    console.log(name, 'base', extensions.length > 0 ? Math.min(...extensions) : Message.PAYLOAD_LENGTH);
  }
  if (alsoVersion1) {
    console.log(name, 1, new MavLinkProtocolV1(sysid, compid).serialize(message, sequence).toString('hex'));
  }
  console.log(name, 2, new MavLinkProtocolV2(sysid, compid).serialize(message, sequence).toString('hex'));
}
