import './assets/styles.css';
import { boot } from './app';

void boot();
