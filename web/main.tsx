import './assets/styles.css';
import { boot } from './workspace';

void boot();
