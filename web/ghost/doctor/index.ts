import { mountScoped } from "../../cockpit/project-scope/index";

export const doctorMount = mountScoped;
