// What a PIN dialog says while the device has no Master PIN: the action goes
// ahead whatever digits are entered, so the dialog says so instead of
// pretending to check them.
export const NO_MASTER_PIN_NOTE = "No Master PIN has been created yet, so this action is not PIN-protected. Create one in Control Center (in Live).";
